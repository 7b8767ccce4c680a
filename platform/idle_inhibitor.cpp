#include "platform/idle_inhibitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace lorvane {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
// A desktop that does not answer soon is as good as none.
constexpr int kCallTimeout = 2000;

}  // namespace

IdleInhibitor::IdleInhibitor(const QString& reason) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kService)) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
    call << QStringLiteral("lorvane") << reason;
    const QDBusMessage answer = bus.call(call, QDBus::Block, kCallTimeout);
    if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()) {
        cookie_ = answer.arguments().first().toUInt();
    }
}

IdleInhibitor::~IdleInhibitor() {
    if (!cookie_) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
    call << *cookie_;
    QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeout);
}

}  // namespace lorvane
