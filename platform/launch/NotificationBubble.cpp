#include "platform/launch/NotificationBubble.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace tripora::platform {

NotificationBubble::Page NotificationBubble::parsePage(const QString& html) {
    Page page;
    static const QRegularExpression input(QStringLiteral(R"(<input\b[^>]*>)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression name(QStringLiteral(R"(\bname\s*=\s*['"]?cmd:(\d+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression value(
        QStringLiteral(R"re(\bvalue\s*=\s*(?:'([^']*)'|"([^"]*)"|([^\s>]+)))re"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = input.globalMatch(html); it.hasNext();) {
        const QString tag = it.next().captured(0);
        const auto n = name.match(tag);
        if (!n.hasMatch()) continue;
        bool ok = false;
        const int command = n.captured(1).toInt(&ok);
        if (!ok) continue;
        const auto v = value.match(tag);
        QString label = v.hasMatch() ? v.captured(1) + v.captured(2) + v.captured(3) : QString();
        page.buttons.push_back({QTextDocumentFragment::fromHtml(label).toPlainText(), command});
    }
    QString text = html;
    text.remove(input);
    page.text = QTextDocumentFragment::fromHtml(text).toPlainText().trimmed();
    return page;
}

NotificationBubble::NotificationBubble(const QString& title, const QString& html, int durationSeconds,
                                       bool critical, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint),
      m_page(parsePage(html)),
      m_critical(critical) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    auto* heading = new QLabel(title, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* text = new QLabel(m_page.text, this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const Button& b : m_page.buttons) {
        auto* push = new QPushButton(b.label, this);
        const int id = b.command;
        connect(push, &QPushButton::clicked, this, [this, id] {
            close();
            emit command(id);
        });
        row->addWidget(push);
        m_buttons.emplace_back(id, push);
    }
    layout->addLayout(row);
    setFixedWidth(232);
    adjustSize();
    m_timeout.setSingleShot(true);
    m_timeout.setTimerType(Qt::PreciseTimer);
    connect(&m_timeout, &QTimer::timeout, this, &NotificationBubble::expire);
    m_timeout.start(durationSeconds * 1000);
}

void NotificationBubble::expire() {
    if (!isVisible()) return;
    close();
    emit expired();
}

void NotificationBubble::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_announced) return;
    m_announced = true;
    emit shown();
}

QPushButton* NotificationBubble::button(int command) const {
    for (const auto& [id, push] : m_buttons) {
        if (id == command) return push;
    }
    return nullptr;
}

void NotificationBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A critical notification has the emphasised border: three pixels of red.
    const int width = m_critical ? 3 : 1;
    p.fillRect(rect(), m_critical ? QColor(200, 0, 0) : QColor(Qt::black));
    p.fillRect(rect().adjusted(width, width, -width, -width), QColor(255, 255, 225));
}

}  // namespace tripora::platform
