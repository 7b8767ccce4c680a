// Preferences as the file holds them: numbers with one decimal, presence, colours.
#include "platform/defaults.h"
#include "platform/preference_keys.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace lorvane {
namespace {

namespace fs = std::filesystem;

const fs::path kConfig = [] {
    const auto folder =
        fs::temp_directory_path() / ("lorvane-defaults-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    return folder;
}();

std::string iniText() {
    Defaults::sync();
    std::ifstream in(kConfig / "lorvane/lorvane.ini");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DefaultsTest, NumberListsKeepOneDecimalWithoutFloatNoise) {
    Defaults::setFloatList("GainsPreference", {0.1f, -3.5f, 12.0f, 0.0f, 2.26f, -0.04f});
    const std::string text = iniText();
    EXPECT_NE(text.find("GainsPreference=0.1, -3.5, 12, 0, 2.3, 0"), std::string::npos) << text;
    const auto read = Defaults::numberList("GainsPreference");
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (std::vector<double>{0.1, -3.5, 12, 0, 2.3, 0}));
    // A list of one item survives the trip as a list.
    Defaults::setNumberList("OnePreference", {4.0});
    EXPECT_EQ(Defaults::numberList("OnePreference"), std::vector<double>{4.0});
    EXPECT_FALSE(Defaults::numberList("MissingPreference"));
}

TEST(DefaultsTest, ContainsTellsAStoredValueFromAFallback) {
    EXPECT_FALSE(Defaults::contains("FlagPreference"));
    EXPECT_TRUE(Defaults::boolean("FlagPreference", true));
    Defaults::setBoolean("FlagPreference", false);
    EXPECT_TRUE(Defaults::contains("FlagPreference"));
    EXPECT_FALSE(Defaults::boolean("FlagPreference", true));
    Defaults::setInteger("CountPreference", 2);
    EXPECT_EQ(Defaults::integer("CountPreference", 0), 2);
    Defaults::remove("CountPreference");
    EXPECT_EQ(Defaults::integer("CountPreference", 7), 7);
    Defaults::setColour("ColourPreference", QColor(10, 20, 30));
    EXPECT_EQ(Defaults::colour("ColourPreference", Qt::white), QColor(10, 20, 30));
    EXPECT_EQ(Defaults::colour("OtherColourPreference", Qt::white), QColor(Qt::white));
}

// Settings files written by earlier versions keep working: each key reads what is stored under
// the name those versions used.
TEST(DefaultsTest, EveryKeyReadsTheNameEarlierVersionsStored) {
    const std::vector<std::pair<const char*, const char*>> keys = {
        {kHardwareAccelerationPreference, "HardwareAccelerationPreference"},
        {kRetinaResolutionPreference, "RetinaResolutionPreference"},
        {kRandomShufflePreference, "RandomShufflePreference"},
        {kRepeatModePreference, "RepeatModePreference"},
        {kAudioInfoHiddenPreference, "AudioInfoHiddenPreference"},
        {kITunesBackupPreference, "iTunesBackupPreference"},
        {kRememberPositionPreference, "RememberPositionForAudioFilesPreference"},
        {kCurrentManagerPreference, "CurrentManagerPreference"},
        {kSubtitleTextColorPreference, "SubtitleTextColorPreference"},
        {kSubtitleBorderColorPreference, "SubtitleBorderColorPreference"},
        {kSubtitleFontSizePreference, "SubtitleFontSizePreference"},
        {kEqualizerGainsPreference, "EqualizerGainsPreference"},
        {kVolumePreference, "VolumePreference"},
    };
    Defaults::sync();
    fs::create_directories(kConfig / "lorvane");
    {
        std::ofstream out(kConfig / "lorvane/lorvane.ini", std::ios::app);
        out << "\n[General]\n";
        for (std::size_t i = 0; i < keys.size(); ++i) {
            out << keys[i].second << '=' << 100 + i << '\n';
        }
    }
    Defaults::sync();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(Defaults::integer(keys[i].first, -1), static_cast<int>(100 + i))
            << keys[i].second;
    }
}

}  // namespace
}  // namespace lorvane
