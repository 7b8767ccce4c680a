// Subtitles over the system player end to end: `lorvane play --backend=system` with a side file,
// logging every show and hide with the picture on screen.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "backends/generated_media.h"
#include "support/subtitle_files.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;
using test::Cue;

struct Row {
    double ms;  // the picture on screen
    std::string event;
    std::string text;
};

class SystemSubtitlePlaybackTest : public testing::Test {
  protected:
    // Five seconds of an MP4 at 25 pictures a second, with `cues` beside it as Clip.srt.
    void prepare(const std::vector<Cue>& cues) {
        folder_ = test::scratchFolder("clip");
        fs::copy_file(test::h264AacMp4("clip5.mp4", 5), folder_ / "Clip.mp4");
        std::ofstream(folder_ / "Clip.srt") << test::srtText(cues);
    }
    std::vector<Row> play() {
        const fs::path log = folder_ / "subtitles.csv";
        const std::string command = std::string(LORVANE_EXECUTABLE) + " play '" +
                                    (folder_ / "Clip.mp4").string() +
                                    "' --backend=system --video-out=null --audio-out=null "
                                    "--sub=0 --sub-log='" +
                                    log.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<Row> rows;
        for (auto& row : test::readSubtitleLog(log)) {
            // The system player's texts end in a line feed.
            while (!row.text.empty() && row.text.back() == '\n') {
                row.text.pop_back();
            }
            rows.push_back({row.picture / 1e6, row.event, row.text});
        }
        return rows;
    }

    fs::path folder_;
};

TEST_F(SystemSubtitlePlaybackTest, ShowsAndHidesWithinATenthOfASecondOfTheCues) {
    const std::vector<Cue> cues = {
        {500, 1500, "Hello, world"}, {2000, 2800, "Second line"}, {3200, 4000, "Third line"}};
    prepare(cues);
    const auto rows = play();
    std::vector<Row> shows;
    std::vector<Row> hides;
    for (const auto& row : rows) {
        // Hides before anything was shown (selecting the stream, seeking) say nothing.
        if (row.event == "show") {
            shows.push_back(row);
        } else if (!shows.empty() && hides.size() < shows.size()) {
            hides.push_back(row);
        }
    }
    ASSERT_EQ(shows.size(), cues.size());
    ASSERT_EQ(hides.size(), cues.size());
    for (std::size_t i = 0; i < cues.size(); ++i) {
        EXPECT_EQ(shows[i].text, cues[i].text);
        EXPECT_NEAR(shows[i].ms, cues[i].start, 100) << cues[i].text;
        EXPECT_NEAR(hides[i].ms, cues[i].end, 100) << cues[i].text;
    }
}

// 200 cues 20 ms apart, each 15 ms long; the first lasts long enough to meet a tick. The tick
// takes one entry at a time, so most expire unseen; every text shown belongs to the cue around
// the picture on screen, give or take that picture (40 ms).
TEST_F(SystemSubtitlePlaybackTest, CuesTwentyMillisecondsApartNeverShowAnotherText) {
    std::vector<Cue> cues;
    for (int i = 0; i < 200; ++i) {
        cues.push_back({i * 20, i * 20 + 15, "Cue " + std::to_string(i)});
    }
    cues.front().end = 300;
    prepare(cues);
    std::size_t shows = 0;
    for (const auto& row : play()) {
        if (row.event != "show") {
            continue;
        }
        ++shows;
        const auto cue = std::find_if(cues.begin(), cues.end(),
                                      [&](const Cue& c) { return c.text == row.text; });
        ASSERT_NE(cue, cues.end()) << row.text;
        EXPECT_GE(row.ms, cue->start - 40) << row.text;
        EXPECT_LE(row.ms, cue->end + 40) << row.text;
    }
    EXPECT_GE(shows, 1u);
}

}  // namespace
}  // namespace lorvane
