// Clearing resume points reaches the lists on the main thread, as the application wires it.
#include <gtest/gtest.h>
#include <QCoreApplication>

#include "support/qt_arguments.h"

#include "library/database.h"
#include "platform/notification_center.h"
#include "support/eventually.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

TEST(RefreshNotificationTest, ClearingResumePointsNotifiesOnTheMainThread) {
    test::QtArguments arguments;
    // No exec() runs here; the test turns the event loop itself with processEvents().
    QCoreApplication application(arguments.argc, arguments.argv);
    std::vector<std::thread::id> deliveries;
    // Records the thread each delivery runs on, to be compared with the test's own at the end.
    const int token = NotificationCenter::defaultCenter().addObserver(
        "RefreshMediaFilesNotification", [&] { deliveries.push_back(std::this_thread::get_id()); });
    Database db((test::scratchFolder("db") / "Database.sqlite").string(),
                [](const std::string& notification) {
                    NotificationCenter::defaultCenter().post(notification);
                });
    db.clearResumePoints();
    // The notification may still be queued when clearResumePoints() returns, so each try handles
    // pending events before it looks.
    ASSERT_TRUE(test::eventually([&] {
        QCoreApplication::processEvents();
        return !deliveries.empty();
    }));
    NotificationCenter::defaultCenter().removeObserver(token);
    // One clear makes one delivery, even though the loop above may have turned several times.
    EXPECT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0], std::this_thread::get_id());
}

}  // namespace
}  // namespace lorvane
