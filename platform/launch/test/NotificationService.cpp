// A notification service of the tests' own on a session bus: it takes notifications,
// prints each as a line ("notify ID SUMMARY|BODY|ACTIONS|URGENCY", "close ID") and, when
// asked through its test method Invoke(id, key), sends ActionInvoked as a desktop does
// when the user chooses an action.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>

class Service : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit Service(QDBusConnection bus) : m_bus(bus) {}
public slots:
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int) {
        const uint id = replaces ? replaces : ++m_last;
        std::printf("notify %u %s|%s|%s|%d\n", id, qPrintable(summary), qPrintable(body),
                    qPrintable(actions.join(QLatin1Char(','))),
                    hints.value(QStringLiteral("urgency")).toInt());
        std::fflush(stdout);
        return id;
    }
    void CloseNotification(uint id) {
        std::printf("close %u\n", id);
        std::fflush(stdout);
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    void Invoke(uint id, const QString& key) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << key;
        m_bus.send(signal);
    }

private:
    QDBusConnection m_bus;
    uint m_last = 0;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Service service(bus);
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::printf("cannot register\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "NotificationService.moc"
