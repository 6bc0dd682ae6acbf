#include "app/online/ServiceMessageDialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/resources/Text.h"
#include "app/widgets/QtText.h"

namespace tripora {

ServiceMessageDialog::ServiceMessageDialog(const QString& title, const QString& body, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Tripora"));
    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel(title, this);
    m_title->setWordWrap(true);
    QFont bold = m_title->font();
    bold.setWeight(QFont::Bold);
    m_title->setFont(bold);
    layout->addWidget(m_title);
    m_body = new QPlainTextEdit(this);
    m_body->setReadOnly(true);
    m_body->setPlainText(body);
    layout->addWidget(m_body);
    m_ok = new QPushButton(qText(text::kOk), this);
    m_ok->setDefault(true);
    layout->addWidget(m_ok, 0, Qt::AlignRight);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    resize(228, 200);
}

}  // namespace tripora
