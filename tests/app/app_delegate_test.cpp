// The start of the application with a real home: its folders, its store, its window, and the
// backup mark of the documents following the preference.
#include "app/app_delegate.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <QSettings>

#include "app/file_manager_controller.h"
#include "app/menu_controller.h"
#include "app/preferences.h"
#include "library/backup_attribute.h"
#include "platform/defaults.h"
#include "platform/notification_center.h"
#include "platform/root_view_controller.h"
#include "support/qt_events.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// The mark on an item: its value, "" when absent, or nothing when the file system has none.
std::optional<std::string> backupMark(const fs::path& item) {
    // Sixteen bytes are enough for the marks compared here, "false" being five; a longer value
    // makes the call fail and reads as nothing.
    char value[16] = {};
    const ssize_t size = ::lgetxattr(item.c_str(), kBackupAttributeName, value, sizeof(value));
    // ENODATA means that this item lacks the mark, which gives ""; another error, such as ENOTSUP,
    // gives nothing, which the test takes as its reason to skip.
    if (size < 0) {
        return errno == ENODATA ? std::optional<std::string>("") : std::nullopt;
    }
    // The attribute comes without a terminating null, so its length is the returned size.
    return std::string(value, static_cast<std::size_t>(size));
}

TEST(AppDelegateTest, LaunchPreparesTheHomeAndTheBackupMarkFollowsThePreference) {
    const fs::path home = test::scratchFolder("home");
    fs::create_directories(home / "Documents" / "Films");
    std::ofstream(home / "Documents" / "Films" / "clip.mkv") << "x";
    // Cleared before the font size is stored, so that the clearing cannot take away the 31 that
    // launch must keep.
    QSettings(QSettings::IniFormat, QSettings::UserScope, "lorvane", "lorvane").clear();
    Defaults::setInteger(kSubtitleFontSizePreference, 31);

    AppDelegate delegate{Paths(home.string())};
    delegate.launch();
    EXPECT_TRUE(fs::is_directory(home / "Library" / "Streams"));
    EXPECT_TRUE(fs::exists(home / "Library" / "Database.sqlite"));
    EXPECT_EQ(Defaults::integer(kSubtitleFontSizePreference, 0), 31) << "kept, not reset";
    EXPECT_TRUE(Defaults::contains(kEqualizerGainsPreference));
    ASSERT_NE(delegate.window(), nullptr);
    EXPECT_TRUE(delegate.window()->isVisible());
    EXPECT_EQ(delegate.window()->topWidget(), delegate.menu()->fileManager());
    EXPECT_EQ(delegate.menu()->fileManager()->currentFolder(), (home / "Documents").string());

    // The marks are set by a walk that may still be running after launch; read earlier, the clip
    // could lack its mark.
    delegate.waitForBackupWalk();
    const auto clip = home / "Documents" / "Films" / "clip.mkv";
    // Skipped only here, after the checks of folders, store and window, which need no extended
    // attributes.
    if (!backupMark(clip)) {
        GTEST_SKIP() << "the build tree's file system keeps no user extended attributes";
    }
    EXPECT_EQ(backupMark(clip), "false");
    EXPECT_EQ(backupMark(home / "Documents" / "Films"), "false");

    // Stored before the notification is posted, so that the walk it brings about finds the new
    // value.
    Defaults::setBoolean(kITunesBackupPreference, true);
    NotificationCenter::defaultCenter().post(kUpdateBackupAttributeNotification);
    // Each try waits for a walk in progress to end before reading the mark, and events are
    // processed between tries, so the test holds whether the notification is handled at once or
    // later.
    ASSERT_TRUE(test::processEventsUntil([&] {
        delegate.waitForBackupWalk();
        return backupMark(clip) == "";
    }));
    EXPECT_EQ(backupMark(home / "Documents" / "Films"), "");
}

}  // namespace
}  // namespace lorvane
