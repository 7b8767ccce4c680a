// The defaults of every preference: written once where absent, never over a user's value.
#include "app/preferences.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <QSettings>

#include "platform/defaults.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// The lambda runs while the program's globals are set up, before a test body can create a
// QSettings, so the user's real settings are neither read nor written. The bool only gives the
// lambda something to initialise. The process id in the folder name keeps programs running side by
// side apart.
const bool kPrivateConfig = [] {
    const auto folder =
        fs::temp_directory_path() / ("lorvane-preferences-test-" + std::to_string(::getpid()));
    // Process ids are used again in time, so a folder left by an earlier run could still hold
    // stored values.
    fs::remove_all(folder);
    fs::create_directories(folder);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    return true;
}();

// Most reads pass a fallback that differs from the expected default, such as -1 for a 0 or red for
// white, so a key that was not written fails the check.
TEST(PreferencesTest, FirstStartWritesEveryDefaultAndLaterStartsKeepWhatTheUserChose) {
    QSettings(QSettings::IniFormat, QSettings::UserScope, "lorvane", "lorvane").clear();
    const auto written = registerDefaultPreferences({2.0, true});
    EXPECT_EQ(written.size(), 12u);
    EXPECT_TRUE(Defaults::boolean(kHardwareAccelerationPreference, false));
    EXPECT_TRUE(Defaults::boolean(kRetinaResolutionPreference, false));
    EXPECT_FALSE(Defaults::boolean(kRandomShufflePreference, true));
    EXPECT_EQ(Defaults::integer(kRepeatModePreference, -1), 0);
    EXPECT_TRUE(Defaults::boolean(kAudioInfoHiddenPreference, false));
    EXPECT_FALSE(Defaults::boolean(kITunesBackupPreference, true));
    EXPECT_FALSE(Defaults::boolean(kRememberPositionPreference, true));
    EXPECT_EQ(Defaults::integer(kCurrentManagerPreference, -1), 0);
    EXPECT_EQ(Defaults::colour(kSubtitleTextColorPreference, Qt::red), QColor(Qt::white));
    EXPECT_EQ(Defaults::colour(kSubtitleBorderColorPreference, Qt::red), QColor(Qt::black));
    EXPECT_EQ(Defaults::integer(kSubtitleFontSizePreference, -1), 24);
    EXPECT_EQ(Defaults::numberList(kEqualizerGainsPreference), std::vector<double>(10, 0.0));

    // Three values move away from their defaults and one key is removed; the next call may report
    // and write the removed one alone.
    Defaults::setBoolean(kHardwareAccelerationPreference, false);
    Defaults::setInteger(kSubtitleFontSizePreference, 30);
    Defaults::setNumberList(kEqualizerGainsPreference, std::vector<double>(10, 2.5));
    Defaults::remove(kRepeatModePreference);
    // A later start on a screen of scale 1: only the missing key is written.
    EXPECT_EQ(registerDefaultPreferences({1.0, true}),
              std::vector<std::string>{kRepeatModePreference});
    EXPECT_FALSE(Defaults::boolean(kHardwareAccelerationPreference, true));
    // Still true from the first call at scale 2, although a fresh registration at scale 1 gives
    // false, as the next test shows.
    EXPECT_TRUE(Defaults::boolean(kRetinaResolutionPreference, false));
    EXPECT_EQ(Defaults::integer(kSubtitleFontSizePreference, -1), 30);
    EXPECT_EQ(Defaults::numberList(kEqualizerGainsPreference), std::vector<double>(10, 2.5));
}

// Registration leaves stored values alone, so both keys are removed first. That also makes the
// result independent of what the test before left behind.
TEST(PreferencesTest, DefaultsFollowTheScreen) {
    for (const char* key : {kRetinaResolutionPreference, kSubtitleFontSizePreference}) {
        Defaults::remove(key);
    }
    registerDefaultPreferences({1.0, false});
    EXPECT_FALSE(Defaults::boolean(kRetinaResolutionPreference, true));
    EXPECT_EQ(Defaults::integer(kSubtitleFontSizePreference, -1), 16);
}

}  // namespace
}  // namespace lorvane
