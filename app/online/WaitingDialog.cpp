#include "app/online/WaitingDialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/resources/Text.h"
#include "app/widgets/QtText.h"

namespace tripora {

WaitingDialog::WaitingDialog(const QString& caption, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setModal(true);
    // The caption stands in the dialog too, as on the handheld's screen, where dialogs
    // have no title bar of their own.
    auto* layout = new QVBoxLayout(this);
    m_caption = new QLabel(caption, this);
    QFont bold = m_caption->font();
    bold.setWeight(QFont::Bold);
    m_caption->setFont(bold);
    m_caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_caption);
    m_text = new QLabel(qText(text::kPleaseWait), this);
    m_text->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_text);
    setFixedSize(200, 84);
}

void WaitingDialog::end() {
    m_ending = true;
    QDialog::done(Accepted);
}

void WaitingDialog::done(int result) {
    if (m_ending) QDialog::done(result);
}

void WaitingDialog::closeEvent(QCloseEvent* event) {
    if (!m_ending) event->ignore();
}

}  // namespace tripora
