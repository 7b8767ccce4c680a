// The idle inhibitor against a screen saver service on a private session bus (run under
// dbus-run-session): this test plays the desktop's org.freedesktop.ScreenSaver on a thread of
// its own, since no desktop runs here.
#include "platform/idle_inhibitor.h"

#include <gtest/gtest.h>

#include <mutex>

#include <QDBusConnection>
#include <QStringList>
#include <QThread>

namespace lorvane {
namespace {

class ScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

  public:
    QStringList calls() {
        std::lock_guard guard(lock_);
        return calls_;
    }

  public slots:
    uint Inhibit(const QString& application, const QString& reason) {
        std::lock_guard guard(lock_);
        calls_ << QStringLiteral("Inhibit %1: %2").arg(application, reason);
        return 42;
    }
    void UnInhibit(uint cookie) {
        std::lock_guard guard(lock_);
        calls_ << QStringLiteral("UnInhibit %1").arg(cookie);
    }

  private:
    std::mutex lock_;
    QStringList calls_;
};

TEST(IdleInhibitorTest, InhibitsWhileItLivesAndIsSilentWithoutAScreenSaver) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    {
        IdleInhibitor nobody(QStringLiteral("Playing"));
        EXPECT_FALSE(nobody.active());
    }

    QThread thread;
    thread.start();
    ScreenSaver saver;
    saver.moveToThread(&thread);
    QDBusConnection desktop =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
    ASSERT_TRUE(desktop.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    {
        IdleInhibitor inhibitor(QStringLiteral("Sharing files"));
        EXPECT_TRUE(inhibitor.active());
        EXPECT_EQ(saver.calls(), QStringList{QStringLiteral("Inhibit lorvane: Sharing files")});
    }
    EXPECT_EQ(saver.calls(), (QStringList{QStringLiteral("Inhibit lorvane: Sharing files"),
                                          QStringLiteral("UnInhibit 42")}));
    desktop.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    thread.quit();
    thread.wait();
}

}  // namespace
}  // namespace lorvane

#include "idle_inhibitor_test.moc"
