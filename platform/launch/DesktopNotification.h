// The alarm's mirror on the desktop: a notification through the session's notification
// service (org.freedesktop.Notifications on the session bus) with actions that come
// back as commands.
//
// Without a session bus, or without a notification service on it, available() is false
// and show() does nothing: the program's own bubble is then the only place the alarm
// shows.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace tripora::platform {

class DesktopNotification final : public QObject {
    Q_OBJECT
public:
    struct Action {
        int command = 0;
        QString label;
    };
    // Through the session bus, reached the first time the notification is used (not when
    // it is made: the program makes it at start-up, before its first frame).
    explicit DesktopNotification(QObject* parent = nullptr);
    // Through `bus`.
    explicit DesktopNotification(QDBusConnection bus, QObject* parent = nullptr);

    // Whether the bus has a notification service now.
    bool available() const;
    // Shows (or replaces) the one notification; true when the service took it.
    bool show(const QString& title, const QString& text, const std::vector<Action>& actions, int timeoutMs,
              bool critical);
    // Withdraws the notification if it shows.
    void close();
    // The service's identifier of the notification that shows, 0 when none.
    uint id() const { return m_id; }

signals:
    // An action of the notification was chosen.
    void command(int id);

private slots:
    void onActionInvoked(uint id, const QString& key);
    void onClosed(uint id, uint reason);

private:
    // The bus, reached and listened to on the first call.
    QDBusConnection& bus() const;
    // Hears the service's answers (actions chosen, notifications closed) on the bus.
    void listen();

    mutable std::optional<QDBusConnection> m_bus;
    uint m_id = 0;
};

}  // namespace tripora::platform
