// Idle inhibition against a stand-in for the desktop's screen saver service, registered by the
// test on a private session bus (CTest runs this under dbus-run-session).
#include "platform/idle_inhibitor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QThread>

#include "support/fake_screen_saver.h"
#include "support/qt_arguments.h"

namespace lorvane {
namespace {

using test::FakeScreenSaver;

class IdleInhibitorTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        static test::QtArguments arguments;
        static QCoreApplication application(arguments.argc, arguments.argv);
    }
};

TEST_F(IdleInhibitorTest, InhibitsOnceAndReleasesTheGrantedCookie) {
    // The service lives on a second connection, as the desktop's would, and answers on a thread
    // of its own: the inhibitor's calls block until they have the reply.
    QDBusConnection desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop");
    ASSERT_TRUE(desktop.isConnected()) << "no session bus";
    QThread service;
    service.start();
    FakeScreenSaver saver;
    saver.moveToThread(&service);
    ASSERT_TRUE(desktop.registerObject("/org/freedesktop/ScreenSaver", &saver,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerService("org.freedesktop.ScreenSaver"));

    {
        IdleInhibitor inhibitor("Playing a movie");
        inhibitor.setInhibited(true);
        inhibitor.setInhibited(true);  // already held: nothing more is sent
        EXPECT_TRUE(inhibitor.isInhibited());
        EXPECT_EQ(saver.held(), QList<uint>{8});
        EXPECT_EQ(saver.lastReason(), "Playing a movie");
        EXPECT_FALSE(saver.lastApplication().isEmpty());

        inhibitor.setInhibited(false);
        EXPECT_FALSE(inhibitor.isInhibited());
        EXPECT_EQ(saver.released(), QList<uint>{8});

        inhibitor.setInhibited(true);  // held again when it goes out of scope
    }
    EXPECT_EQ(saver.held(), (QList<uint>{8, 9}));
    EXPECT_EQ(saver.released(), (QList<uint>{8, 9}));

    desktop.unregisterService("org.freedesktop.ScreenSaver");
    desktop.unregisterObject("/org/freedesktop/ScreenSaver");
    QDBusConnection::disconnectFromBus("desktop");
    service.quit();
    service.wait();
}

TEST_F(IdleInhibitorTest, WithoutTheServiceNothingIsHeldAndNothingFails) {
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        "org.freedesktop.ScreenSaver"));
    IdleInhibitor inhibitor("Playing");
    inhibitor.setInhibited(true);
    EXPECT_FALSE(inhibitor.isInhibited());
    inhibitor.setInhibited(false);
}

}  // namespace
}  // namespace lorvane
