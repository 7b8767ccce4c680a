// Subtitles end to end: `lorvane play` with a side file, logging every show and hide with the
// picture on screen.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

struct Row {
    double seconds;
    std::string event;
    std::string text;
};

class SubtitlePlaybackTest : public testing::Test {
  protected:
    // A copy of the clip with `subtitles` beside it as Clip.srt.
    fs::path prepare(const std::string& subtitles) {
        folder_ = test::scratchFolder("clip");
        fs::copy_file(test::mediaPath("subtitle_clip.mkv"), folder_ / "Clip.mkv");
        fs::copy_file(test::mediaPath(subtitles), folder_ / "Clip.srt");
        return folder_ / "Clip.mkv";
    }
    // Plays as fast as decoding goes: the sound goes to a WAV writer that does not keep time.
    std::vector<Row> play(const std::string& options) {
        const fs::path log = folder_ / "subtitles.csv";
        const std::string command =
            std::string(LORVANE_EXECUTABLE) + " play '" + (folder_ / "Clip.mkv").string() +
            "' --video-out=null --audio-out=/dev/null --sub-log='" + log.string() + "' " + options;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<Row> rows;
        std::ifstream file(log);
        std::string line;
        while (std::getline(file, line)) {
            // picture,event,"text" where the text may hold line feeds and doubled quotes
            while (std::count(line.begin(), line.end(), '"') % 2 == 1 && file) {
                std::string more;
                std::getline(file, more);
                line += "\n" + more;
            }
            const auto first = line.find(',');
            const auto second = line.find(',', first + 1);
            std::string text = line.substr(second + 2, line.size() - second - 3);
            for (auto at = text.find("\"\""); at != std::string::npos;
                 at = text.find("\"\"", at + 1)) {
                text.erase(at, 1);
            }
            rows.push_back({std::stoll(line.substr(0, first)) / 1e9,
                            line.substr(first + 1, second - first - 1), text});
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
