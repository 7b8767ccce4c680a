// `lorvane play` with the playback options a person would set at the player, measured in the
// sound it writes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include "support/subtitle_files.h"
#include "support/test_media.h"
#include "support/wav_recording.h"

namespace lorvane {
namespace {

// Plays `source` with `options` into a WAV file and reads it back.
test::WavRecording playToWav(const std::string& source, const std::string& options,
                             const std::string& name) {
    const auto folder = test::scratchFolder("playback-options");
    const auto wav = folder / (name + ".wav");
    // A home of its own: a track or a place stored by another test's play of the same file
    // would choose for this one.
    const auto home = folder / (name + "-home");
    const std::string command = std::string(LORVANE_EXECUTABLE) + " play '" +
                                test::mediaPath(source) + "' --home='" + home.string() +
                                "' --audio-out='" + wav.string() + "' " + options;
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return test::readWav(wav.string());
}

// The sync log's rows: steady time, picture and sound heard, ns.
struct SyncRow {
    long long steady, picture, audio;
};

std::vector<SyncRow> readSyncLog(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::string line;
    std::vector<SyncRow> rows;
    while (std::getline(file, line)) {
        SyncRow row{};
        if (std::sscanf(line.c_str(), "%lld,%lld,%lld", &row.steady, &row.picture, &row.audio) ==
            3) {
            rows.push_back(row);
        }
    }
    return rows;
}

TEST(PlaybackCommandTest, SpeedShortensTheSoundAndKeepsItsPitch) {
    const auto sound = playToWav("tone_6s.flac", "--speed=1.5", "speed");
    EXPECT_NEAR(sound.soundingSeconds(), 4.0, 0.02);
    EXPECT_NEAR(sound.toneFrequency(), 440.0, 2.0);
}

// Half as loud again: a quiet tone is only scaled, a loud one bends below full scale.
TEST(PlaybackCommandTest, VolumeAbove100PercentScalesAndNeverClips) {
    const auto quiet = playToWav("tone_6s.flac", "", "quiet");
    const auto louder = playToWav("tone_6s.flac", "--volume=150", "quiet150");
    EXPECT_NEAR(louder.peak(), quiet.peak() * 1.5f, 1e-4);
    const auto loud = playToWav("loud_tone.flac", "", "loud");
    ASSERT_NEAR(loud.peak(), 0.9f, 0.01);
    const auto limited = playToWav("loud_tone.flac", "--volume=150", "loud150");
    EXPECT_GT(limited.peak(), 0.95f);
    EXPECT_LT(limited.peak(), 1.0f);
    EXPECT_NEAR(limited.toneFrequency(), 440.0, 2.0);
}

// The subtitle of 10.00 to 12.04 s beside the clip, shown and hidden that much later or earlier.
class SubtitleDelayCommandTest : public testing::TestWithParam<double> {};

TEST_P(SubtitleDelayCommandTest, TheLineComesThatMuchLaterOrEarlier) {
    const double delay = GetParam();
    const auto folder = test::scratchFolder("sub-delay");
    std::filesystem::copy_file(test::mediaPath("subtitle_clip.mkv"), folder / "Clip.mkv");
    std::filesystem::copy_file(test::mediaPath("subtitle_clip.srt"), folder / "Clip.srt");
    const auto log = folder / "subtitles.csv";
    char delayText[32];
    std::snprintf(delayText, sizeof delayText, "%.3f", delay);
    const std::string command = std::string(LORVANE_EXECUTABLE) + " play '" +
                                (folder / "Clip.mkv").string() +
                                "' --video-out=null --audio-out=/dev/null --sub=0 --start=0.6"
                                " --sub-delay=" +
                                delayText + " --sub-log='" + log.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::pair<std::string, double>> events;
    for (const auto& row : test::readSubtitleLog(log)) {
        if (row.picture > 0) {
            events.emplace_back(row.event, row.picture / 1e9);
        }
    }
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, "show");
    EXPECT_NEAR(events[0].second, 10.00 + delay, 0.041);  // within one picture
    EXPECT_EQ(events[1].first, "hide");
    EXPECT_NEAR(events[1].second, 12.04 + delay, 0.041);
}

INSTANTIATE_TEST_SUITE_P(Delays, SubtitleDelayCommandTest, testing::Values(0.5, -0.5));

// The sync log of a film played with --audio-delay: each picture is shown with the sound that
// much before its own time.
TEST(PlaybackCommandTest, AudioDelayShowsInTheSyncLog) {
    const auto log = test::scratchFolder("audio-delay") / "sync.csv";
    const std::string command = std::string(LORVANE_EXECUTABLE) + " play '" +
                                test::mediaPath("sync_clip.mkv") +
                                "' --video-out=null --audio-out=null --audio-delay=0.2"
                                " --sync-log='" +
                                log.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<double> offsets;
    for (const auto& row : readSyncLog(log)) {
        if (row.picture >= 1'000'000'000) {
            offsets.push_back((row.picture - row.audio) / 1e9);
        }
    }
    ASSERT_GE(offsets.size(), 40u);
    std::sort(offsets.begin(), offsets.end());
    EXPECT_NEAR(offsets[offsets.size() / 2], 0.2, 0.02);
}

// --ab-loop=1,2: from the second second on, the pictures go from exactly 1 s to 2 s and back,
// over and over, each pass starting with the picture at A and its sound.
TEST(PlaybackCommandTest, TheLoopPlaysFromAToBOverAndOver) {
    const auto log = test::scratchFolder("ab-loop") / "sync.csv";
    const std::string command = std::string(LORVANE_EXECUTABLE) + " play '" +
                                test::mediaPath("sync_clip.mkv") +
                                "' --video-out=null --audio-out=null --ab-loop=1,2"
                                " --quit-after=4.5 --sync-log='" +
                                log.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto rows = readSyncLog(log);
    ASSERT_GT(rows.size(), 50u);
    int passes = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_LT(rows[i].picture, 2'100'000'000) << "past B, row " << i;
        if (rows[i].picture < rows[i - 1].picture) {
            ++passes;
            EXPECT_NEAR(rows[i - 1].picture / 1e9, 2.0, 0.1) << "left at B, row " << i;
            EXPECT_NEAR(rows[i].picture / 1e9, 1.0, 0.041) << "back at A, row " << i;
        }
    }
    EXPECT_GE(passes, 2);
    // Each pass plays with its own sound.
    std::vector<double> offsets;
    for (const auto& row : rows) {
        offsets.push_back(std::abs(row.picture - row.audio) / 1e9);
    }
    std::sort(offsets.begin(), offsets.end());
    EXPECT_LT(offsets[offsets.size() / 2], 0.04);
}

struct GainCase {
    const char* file;
    const char* options;
    double ratio;  // of the peak heard to the file's own, uncorrected
};

class ReplayGainCommandTest : public testing::TestWithParam<GainCase> {};

// A tone tagged 6 dB too loud (its album 12 dB) plays at half (a quarter) of its amplitude.
TEST_P(ReplayGainCommandTest, TheTaggedGainScalesTheSound) {
    const GainCase& c = GetParam();
    const auto plain = playToWav(c.file, "--replaygain=off", "gain-off");
    const auto corrected = playToWav(c.file, c.options, "gain");
    ASSERT_GT(plain.peak(), 0.1f);
    EXPECT_NEAR(corrected.peak() / plain.peak(), c.ratio, 0.01) << c.file << " " << c.options;
}

INSTANTIATE_TEST_SUITE_P(Gains, ReplayGainCommandTest,
                         testing::Values(GainCase{"replaygain_6db.flac", "", 0.5},
                                         GainCase{"replaygain_6db.mp3", "", 0.5},
                                         GainCase{"replaygain_6db.flac", "--replaygain=album",
                                                  0.25},
                                         GainCase{"replaygain_6db.flac", "--replaygain=off", 1.0},
                                         GainCase{"untagged_tone.flac", "", 1.0}));

struct LanguageCase {
    const char* options;
    double frequency;    // of the sound heard
    const char* loaded;  // what the loaded line says of the streams
};

class LanguageCommandTest : public testing::TestWithParam<LanguageCase> {};

// three_languages.mkv: German (330 Hz), English (440 Hz) and French (880 Hz) sound; English and
// Spanish subtitles.
TEST_P(LanguageCommandTest, TheFirstPreferredLanguageIsHeardAndNamed) {
    const LanguageCase& c = GetParam();
    const auto folder = test::scratchFolder("languages");
    const auto events = folder / "events.json";
    const auto sound =
        playToWav("three_languages.mkv",
                  std::string("--video-out=null --events='") + events.string() + "' " + c.options,
                  "languages");
    EXPECT_NEAR(sound.toneFrequency(), c.frequency, 3.0) << c.options;
    std::ifstream file(events);
    std::string line;
    std::getline(file, line);
    EXPECT_NE(line.find(c.loaded), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, LanguageCommandTest,
    testing::Values(
        LanguageCase{"", 330,
                     R"("audio":0,"audioLanguage":"ger","subtitle":0,"subtitleLanguage":"eng")"},
        LanguageCase{"--alang=fr,en --slang=es", 880,
                     R"("audio":2,"audioLanguage":"fre","subtitle":1,"subtitleLanguage":"spa")"},
        LanguageCase{"--alang=ja,eng --slang=de", 440,
                     R"("audio":1,"audioLanguage":"eng","subtitle":0,"subtitleLanguage":"eng")"}));

}  // namespace
}  // namespace lorvane
