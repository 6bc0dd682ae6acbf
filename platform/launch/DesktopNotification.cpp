#include "platform/launch/DesktopNotification.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace tripora::platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int kCallTimeoutMs = 3000;
}  // namespace

DesktopNotification::DesktopNotification(QObject* parent) : QObject(parent) {}

DesktopNotification::DesktopNotification(QDBusConnection bus, QObject* parent) : QObject(parent) {
    m_bus.emplace(bus);
    listen();
}

void DesktopNotification::listen() {
    if (!m_bus->isConnected()) return;
    m_bus->connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                   SLOT(onActionInvoked(uint, QString)));
    m_bus->connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                   SLOT(onClosed(uint, uint)));
}

QDBusConnection& DesktopNotification::bus() const {
    if (!m_bus) {
        m_bus.emplace(QDBusConnection::sessionBus());
        const_cast<DesktopNotification*>(this)->listen();
    }
    return *m_bus;
}

bool DesktopNotification::available() const {
    if (!bus().isConnected() || !bus().interface()) return false;
    const QDBusReply<bool> registered = bus().interface()->isServiceRegistered(kService);
    return registered.isValid() && registered.value();
}

bool DesktopNotification::show(const QString& title, const QString& text, const std::vector<Action>& actions,
                               int timeoutMs, bool critical) {
    if (!available()) return false;
    QStringList actionList;
    for (const Action& a : actions) actionList << QString::number(a.command) << a.label;
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(critical ? 2 : 1));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << QStringLiteral("Tripora") << m_id << QStringLiteral("tripora") << title << text.toHtmlEscaped()
         << actionList << hints << timeoutMs;
    const QDBusReply<uint> reply = bus().call(call, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid()) return false;
    m_id = reply.value();
    return true;
}

void DesktopNotification::close() {
    if (m_id == 0 || !bus().isConnected()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << m_id;
    m_id = 0;
    bus().call(call, QDBus::NoBlock);
}

void DesktopNotification::onActionInvoked(uint id, const QString& key) {
    if (id == 0 || id != m_id) return;
    bool ok = false;
    const int chosen = key.toInt(&ok);
    if (!ok) return;
    m_id = 0;  // the service closes a notification whose action was chosen
    emit command(chosen);
}

void DesktopNotification::onClosed(uint id, uint) {
    if (id != 0 && id == m_id) m_id = 0;
}

}  // namespace tripora::platform
