// Subtitles end to end: `lorvane play` with a side file, logging every show and hide with the
// picture on screen.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "support/subtitle_files.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;
using test::Cue;
using test::srtText;

struct Row {
    double seconds;
    std::string event;
    std::string text;
};

// Dialogue-like: lines of 200 to 900 ms with gaps of 50 to 500 ms, the first at 0:00:00.000.
std::vector<Cue> dialogueCues() {
    std::mt19937 random(1955);
    std::vector<Cue> cues;
    int64_t at = 0;
    while (at < 4'500) {
        const int64_t length = 200 + random() % 700;
        cues.push_back({at, at + length, "Line " + std::to_string(cues.size()) + " of the talk"});
        at += length + 50 + random() % 450;
    }
    cues.front().end = 1'000;  // long enough to meet one of the first pictures
    return cues;
}

// A stress file: 200 cues 20 ms apart, each 15 ms long, so none touches the next; the first
// lasts long enough to meet one of the first pictures. The slot takes one cue per picture, so
// most of the others expire unseen.
std::vector<Cue> stressCues() {
    std::vector<Cue> cues;
    for (int i = 0; i < 200; ++i) {
        cues.push_back({i * 20, i * 20 + 15, "Cue " + std::to_string(i)});
    }
    cues.front().end = 100;
    return cues;
}

class SubtitlePlaybackTest : public testing::Test {
  protected:
    // A copy of the clip with `subtitles` beside it as Clip.srt.
    fs::path prepare(const std::string& subtitles, const std::string& clip = "subtitle_clip.mkv") {
        folder_ = test::scratchFolder("clip");
        fs::copy_file(test::mediaPath(clip), folder_ / "Clip.mkv");
        fs::copy_file(test::mediaPath(subtitles), folder_ / "Clip.srt");
        return folder_ / "Clip.mkv";
    }
    // The five-second clip with `cues` as a side file, or muxed into the container.
    fs::path prepareCues(const std::vector<Cue>& cues, bool embedded) {
        folder_ = test::scratchFolder("cues");
        const fs::path clip = test::mediaPath("subtitle_short.mkv");
        const fs::path side = folder_ / (embedded ? "cues.srt" : "Clip.srt");
        std::ofstream(side) << srtText(cues);
        if (!embedded) {
            fs::copy_file(clip, folder_ / "Clip.mkv");
        } else {
            const std::string mux = "ffmpeg -nostdin -loglevel error -y -i '" + clip.string() +
                                    "' -i '" + side.string() +
                                    "' -map 0 -map 1 -c copy -c:s srt '" +
                                    (folder_ / "Clip.mkv").string() + "'";
            EXPECT_EQ(std::system(mux.c_str()), 0) << mux;
        }
        return folder_ / "Clip.mkv";
    }
    // Plays at the pictures' pace (the WAV writer keeps time when there are pictures).
    std::vector<Row> play(const std::string& options) {
        const fs::path log = folder_ / "subtitles.csv";
        const std::string command =
            std::string(LORVANE_EXECUTABLE) + " play '" + (folder_ / "Clip.mkv").string() +
            "' --video-out=null --audio-out=/dev/null --sub-log='" + log.string() + "' " + options;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<Row> rows;
        for (const auto& row : test::readSubtitleLog(log)) {
            rows.push_back({row.picture / 1e9, row.event, row.text});
        }
        return rows;
    }
    fs::path folder_;
};

TEST_F(SubtitlePlaybackTest, ShownWithTheFirstPictureInsideAndHiddenWithTheFirstAfter) {
    prepare("subtitle_clip.srt");
    const auto rows = play("--sub=0");
    // Selecting the stream hides whatever was shown; then one show and one hide. The subtitle
    // between two pictures is never shown.
    std::vector<Row> shown;
    for (const auto& row : rows) {
        if (row.event == "show" || row.seconds > 0) {
            shown.push_back(row);
        }
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].event, "show");
    EXPECT_NEAR(shown[0].seconds, 10.00, 0.001);
    EXPECT_EQ(shown[0].text, "Ten to \"twelve\", with commas\n");
    EXPECT_EQ(shown[1].event, "hide");
    EXPECT_NEAR(shown[1].seconds, 12.04, 0.001);
}

TEST_F(SubtitlePlaybackTest, SeekingIntoASubtitleShowsIt) {
    prepare("subtitle_clip.srt");
    const auto rows = play("--sub=0 --start=0.7857");  // 11 s of 14
    std::vector<Row> shown;
    for (const auto& row : rows) {
        if (row.event == "show") {
            shown.push_back(row);
        }
    }
    // Shown with the first picture after the seek (near 11 s, on a key picture), which lies
    // inside the subtitle's interval.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_GE(shown[0].seconds, 10.5);
    EXPECT_LE(shown[0].seconds, 12.0);
}

// Every text shown is the text of the cue whose interval holds the picture it is shown with.
void expectShownInsideTheirCues(const std::vector<Row>& rows, const std::vector<Cue>& cues,
                                std::size_t atLeast) {
    std::size_t shows = 0;
    for (const auto& row : rows) {
        if (row.event != "show") {
            continue;
        }
        ++shows;
        const auto cue = std::find_if(cues.begin(), cues.end(),
                                      [&](const Cue& c) { return c.text + "\n" == row.text; });
        ASSERT_NE(cue, cues.end()) << row.text;
        const double ms = row.seconds * 1000;
        EXPECT_GE(ms, cue->start - 0.001) << row.text;
        EXPECT_LE(ms, cue->end + 0.001) << row.text;
    }
    EXPECT_GE(shows, atLeast);
}

class SubtitleHandOverTest : public SubtitlePlaybackTest,
                             public testing::WithParamInterface<bool> {};

TEST_P(SubtitleHandOverTest, DialogueShowsEachLineWithItsOwnText) {
    const auto cues = dialogueCues();
    prepareCues(cues, GetParam());
    const auto rows = play("--sub=0");
    expectShownInsideTheirCues(rows, cues, cues.size());
    // The line at 0:00:00.000 is shown too.
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const Row& row) {
        return row.event == "show" && row.text == cues.front().text + "\n";
    }));
}

TEST_P(SubtitleHandOverTest, CuesTwentyMillisecondsApartNeverShowAnotherText) {
    const auto cues = stressCues();
    prepareCues(cues, GetParam());
    expectShownInsideTheirCues(play("--sub=0"), cues, 1);
}

INSTANTIATE_TEST_SUITE_P(SideFileAndEmbedded, SubtitleHandOverTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Embedded" : "SideFile"; });

TEST_F(SubtitlePlaybackTest, HebrewSideFileIsListedAndShown) {
    prepare("subtitles_cp1255.srt");
    const auto rows = play("--sub=0");
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const Row& row) {
        return row.event == "show" &&
               row.text == "שלום, מה שלומך היום? זוהי בדיקה של כתוביות בעברית.\n";
    }));
}

TEST_F(SubtitlePlaybackTest, NoStreamShowsNothing) {
    prepare("subtitle_clip.srt");
    for (const auto& row : play("--sub=-1")) {
        EXPECT_EQ(row.event, "hide");
    }
}

TEST_F(SubtitlePlaybackTest, LegacyCharsetShowsCorrectText) {
    prepare("subtitles_cp1251.srt");
    const auto rows = play("--sub=0");
    ASSERT_FALSE(rows.empty());
    bool found = false;
    for (const auto& row : rows) {
        found = found || row.text == "Привет, как дела? Это проверка кодировки субтитров.\n";
    }
    EXPECT_TRUE(found);
}

TEST_F(SubtitlePlaybackTest, Utf16SideFilesShowCorrectText) {
    for (const char* file : {"subtitles_utf16le.srt", "subtitles_utf16be.srt"}) {
        SCOPED_TRACE(file);
        prepare(file, "subtitle_short.mkv");
        std::vector<std::string> shown;
        for (const auto& row : play("--sub=0")) {
            if (row.event == "show") {
                shown.push_back(row.text);
            }
        }
        EXPECT_EQ(shown,
                  (std::vector<std::string>{"Über den Wolken, ещё раз\n", "Ελπίδα – 希望\n"}));
    }
}

TEST_F(SubtitlePlaybackTest, ListsTheStreams) {
    prepare("subtitle_clip.srt");
    const fs::path out = folder_ / "list.txt";
    const std::string command = std::string(LORVANE_EXECUTABLE) + " play '" +
                                (folder_ / "Clip.mkv").string() + "' --list-subs > '" +
                                out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream file(out);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "Clip.srt\n");
}

}  // namespace
}  // namespace lorvane
