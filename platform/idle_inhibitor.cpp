/*
 * Asks the desktop over the session D-Bus to hold off idling, and withdraws the request when told
 * to or on destruction. The cookie from the reply is the only state: while it is set, a request is
 * in force.
 */
#include "platform/idle_inhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

namespace lorvane {
namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
// A desktop answers at once; a hung one must not freeze the screen that asked.
constexpr int kReplyTimeoutMs = 1000;

QDBusMessage call(const QString& method, const QVariantList& arguments) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // An empty message is not a ReplyMessage, so a missing bus looks like a refused request to
        // the caller.
        return {};
    }
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, kReplyTimeoutMs);
}

}  // namespace

IdleInhibitor::IdleInhibitor(QString reason) : reason_(std::move(reason)) {}

IdleInhibitor::~IdleInhibitor() {
    setInhibited(false);
}

void IdleInhibitor::setInhibited(bool inhibited) {
    // Repeating the current state sends nothing, so one Inhibit is matched by one UnInhibit.
    if (inhibited == cookie_.has_value()) {
        return;
    }
    if (!inhibited) {
        call(QStringLiteral("UnInhibit"), {*cookie_});
        cookie_.reset();
        return;
    }
    const QString application =
        QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    const QDBusMessage reply =
        call(QStringLiteral("Inhibit"),
             {application.isEmpty() ? QStringLiteral("lorvane") : application, reason_});
    // After a failure the cookie stays unset, so a later call with `true` asks again.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        cookie_ = reply.arguments().first().toUInt();
    }
}

}  // namespace lorvane
