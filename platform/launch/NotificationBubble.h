// The device's notification bubble: a small always-on-top window with a title and a
// page of text whose buttons send commands back to the program that showed it.
//
// The page is the platform's notification HTML: paragraphs of text and buttons written
// as <input type=button name='cmd:N' value='Label'>. Each such button becomes a push
// button; choosing it emits command(N) and closes the bubble. The bubble closes by
// itself after its duration (its answers are then gone, as the platform's are) and a
// critical bubble is drawn with an emphasised border.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;

namespace tripora::platform {

class NotificationBubble final : public QWidget {
    Q_OBJECT
public:
    struct Button {
        QString label;
        int command = 0;
    };
    // What a page holds: its text (tags removed, entities decoded) and its buttons.
    struct Page {
        QString text;
        std::vector<Button> buttons;
    };
    static Page parsePage(const QString& html);

    NotificationBubble(const QString& title, const QString& html, int durationSeconds, bool critical,
                       QWidget* parent = nullptr);

    const Page& page() const { return m_page; }
    QPushButton* button(int command) const;
    bool critical() const { return m_critical; }
    int remainingMs() const { return m_timeout.remainingTime(); }

    // Closes the bubble as the end of its duration does.
    void expire();

signals:
    void command(int id);
    // The platform's two notification messages: the bubble was shown; the bubble went
    // without an answer (its time ran out).
    void shown();
    void expired();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Page m_page;
    bool m_critical;
    QTimer m_timeout;
    std::vector<std::pair<int, QPushButton*>> m_buttons;
    bool m_announced = false;
};

}  // namespace tripora::platform
