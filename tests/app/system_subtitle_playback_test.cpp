// Subtitles over the system player end to end: `lorvane play --backend=system` with a side file,
// logging every show and hide with the picture on screen.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "backends/generated_media.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

struct Cue {
    int64_t start;  // ms
    int64_t end;    // ms
    std::string text;
};

struct Row {
    double ms;  // the picture on screen
    std::string event;
    std::string text;
};

std::string srtTime(int64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "00:00:%02lld,%03lld", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000));
    return text;
}

class SystemSubtitlePlaybackTest : public testing::Test {
  protected:
    // Five seconds of an MP4 at 25 pictures a second, with `cues` beside it as Clip.srt.
    void prepare(const std::vector<Cue>& cues) {
        folder_ = test::scratchFolder("clip");
        fs::copy_file(test::h264AacMp4("clip5.mp4", 5), folder_ / "Clip.mp4");
        std::ofstream side(folder_ / "Clip.srt");
        for (std::size_t i = 0; i < cues.size(); ++i) {
            side << i + 1 << "\n"
                 << srtTime(cues[i].start) << " --> " << srtTime(cues[i].end) << "\n"
                 << cues[i].text << "\n\n";
        }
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
        std::ifstream file(log);
        std::string line;
        while (std::getline(file, line)) {
            // picture,event,"text" (texts here are one line without quotes, ending in a line feed)
            while (std::count(line.begin(), line.end(), '"') % 2 == 1 && file) {
                std::string more;
                std::getline(file, more);
                line += "\n" + more;
            }
            const auto first = line.find(',');
            const auto second = line.find(',', first + 1);
            std::string text = line.substr(second + 2, line.size() - second - 3);
            while (!text.empty() && text.back() == '\n') {
                text.pop_back();
            }
            rows.push_back({std::stoll(line.substr(0, first)) / 1e6,
                            line.substr(first + 1, second - first - 1), text});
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
