/*
 * Runs the probe command inside the test process and checks the JSON it writes to a stream,
 * together with its exit status. The tests go through one helper that takes the arguments and the
 * expected status and returns the text. One film is compared word for word; the other media are
 * searched for the fragments that matter. Failures must leave the stream empty and explain
 * themselves on standard error.
 */
#include "app/probe_command.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "support/test_media.h"

namespace lorvane {
namespace {

// A wrong status is recorded without ending the test, so the text still comes back and can be
// shown by the caller's own checks.
std::string probe(const std::vector<std::string>& arguments, int expectedStatus) {
    std::ostringstream out;
    EXPECT_EQ(probeCommand(arguments, out), expectedStatus);
    return out.str();
}

TEST(ProbeCommandTest, DescribesAMovie) {
    const auto folder = test::scratchFolder("movie");
    std::filesystem::copy_file(test::mediaPath("two_audio.mkv"), folder / "Film.mkv");
    // One letter is no subtitle, yet the file is expected in the list: it is found beside the
    // film, whatever it contains.
    std::ofstream(folder / "Film.srt") << "x";
    std::string json = probe({(folder / "Film.mkv").string()}, 0);
    // The muxer rounds the length up a little; it must be a little over three seconds.
    const std::regex duration("\"duration_ns\":(\\d+),");
    // The match points into json instead of copying from it, so the number has to be read before
    // json is replaced below.
    std::smatch match;
    ASSERT_TRUE(std::regex_search(json, match, duration)) << json;
    EXPECT_NEAR(std::stoll(match[1]), 3'000'000'000, 100'000'000);
    // With the varying length and its comma cut out, the remaining text is fixed and can be
    // compared whole, including the order of the keys and the final newline.
    json = std::regex_replace(json, duration, "");
    EXPECT_EQ(json,
              "{\"opened\":true,\"loaded\":true,"
              "\"video\":[{\"index\":0,\"codec\":\"h264\",\"language\":\"\"}],"
              "\"audio\":[{\"index\":1,\"codec\":\"aac\",\"language\":\"eng\"},"
              "{\"index\":2,\"codec\":\"aac\",\"language\":\"fre\"}],"
              "\"subtitles\":[],\"attached_picture\":false,\"current_video\":0,"
              "\"current_audio\":1,\"side_subtitle_files\":[\"" +
                  (folder / "Film.srt").string() + "\"]}\n");
}

// A container that opens but cannot be loaded still counts as a successful probe with status 0;
// the failure shows in "loaded" and in the current audio of -1.
TEST(ProbeCommandTest, ReportsAFailedLoadOfAnOpenedContainer) {
    const std::string json = probe({test::mediaPath("unknown_codec.mka")}, 0);
    EXPECT_NE(json.find("\"opened\":true,\"loaded\":false"), std::string::npos) << json;
    EXPECT_NE(json.find("\"current_audio\":-1"), std::string::npos) << json;
}

TEST(ProbeCommandTest, ListsCinemaSoundAndChoosesIt) {
    const std::pair<const char*, const char*> films[] = {{"film_ac3_51.mp4", "ac3"},
                                                         {"film_eac3_stereo.mp4", "eac3"},
                                                         {"film_dts_51.mkv", "dts"},
                                                         {"film_truehd_51.mkv", "truehd"}};
    for (const auto& [file, codec] : films) {
        const std::string json = probe({test::mediaPath(file)}, 0);
        EXPECT_NE(json.find("\"opened\":true,\"loaded\":true"), std::string::npos) << json;
        // The quote before the codec name is part of the search, so "ac3" is not found inside
        // "eac3".
        EXPECT_NE(json.find("\"audio\":[{\"index\":1,\"codec\":\"" + std::string(codec) + "\""),
                  std::string::npos)
            << json;
        EXPECT_NE(json.find("\"current_audio\":1"), std::string::npos) << json;
    }
}

// The cover of a music file is reported as an attached picture and must not appear as a video
// stream.
TEST(ProbeCommandTest, CoverArt) {
    const std::string json = probe({test::mediaPath("cover_art.mp3")}, 0);
    EXPECT_NE(json.find("\"video\":[]"), std::string::npos) << json;
    EXPECT_NE(json.find("\"attached_picture\":true"), std::string::npos) << json;
}

// A wrong number of arguments gives 2 and a file that cannot be opened gives 1. Standard error is
// captured across all three calls, so both messages are looked for in the same text.
TEST(ProbeCommandTest, BadInputFailsWithoutOutput) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(probe({}, 2), "");
    EXPECT_EQ(probe({"a", "b"}, 2), "");
    EXPECT_EQ(probe({test::mediaPath("nope.mkv")}, 1), "");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("usage: lorvane probe [--backend] FILE"), std::string::npos);
    EXPECT_NE(errors.find("unable to open " + test::mediaPath("nope.mkv")), std::string::npos);
}

}  // namespace
}  // namespace lorvane
