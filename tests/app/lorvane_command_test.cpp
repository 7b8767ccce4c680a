// The lorvane executable as a user runs it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include "support/test_media.h"

namespace lorvane {
namespace {

// Glues the arguments onto the command line as they are and hands it to the shell, so callers
// quote their own paths and may add redirections or further commands. Gives the exit status, or -1
// when what system() reports is not a normal exit, a value that none of the expected statuses can
// match.
int run(const std::string& arguments) {
    const std::string command = std::string(LORVANE_EXECUTABLE) + " " + arguments;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LorvaneCommandTest, PlaysAnAudioFileIntoAWavFile) {
    const auto wav = test::scratchFolder("play") / "out.wav";
    // The order of the redirections matters: 2>&1 comes after the file is named, so both streams
    // land in out.wav.stdout and the size check below covers error output as well.
    EXPECT_EQ(run("play '" + test::mediaPath("audio_only.m4a") + "' --eq=rock --audio-out='" +
                  wav.string() + "' > '" + wav.string() + ".stdout' 2>&1"),
              0);
    // 3 s of 48 kHz stereo float, at least.
    EXPECT_GT(std::filesystem::file_size(wav), 3u * 48000 * 2 * 4);
    // Off a terminal nothing is printed.
    EXPECT_EQ(std::filesystem::file_size(wav.string() + ".stdout"), 0u);
}

TEST(LorvaneCommandTest, PlaysAMovieHeadlessFromTheMiddleWithASyncLog) {
    const auto folder = test::scratchFolder("movie");
    const auto log = folder / "sync.csv";
    // --start is a fraction of the duration, not a time: 0.5 of this 6 s clip begins at 3 s.
    EXPECT_EQ(
        run("play '" + test::mediaPath("sync_clip.mkv") +
            "' --video-out=null --audio-out=null --start=0.5 --sync-log='" + log.string() + "'"),
        0);
    std::ifstream file(log);
    std::string line;
    int rows = 0;
    // -1 means that no row has been read yet, so only the first row's picture time is kept.
    long long firstPicture = -1;
    while (std::getline(file, line)) {
        long long steady = 0, picture = 0, audio = 0;
        // sscanf returns how many numbers it converted, so a heading, an empty line or a short row
        // ends the test here and shows the line.
        ASSERT_EQ(std::sscanf(line.c_str(), "%lld,%lld,%lld", &steady, &picture, &audio), 3)
            << line;
        if (firstPicture < 0) {
            firstPicture = picture;
        }
        ++rows;
    }
    // Half of 6 s at 25 pictures a second, starting near 3 s.
    EXPECT_NEAR(rows, 75, 10);
    // Picture times are in nanoseconds, hence the division: a first value of 3000000000 gives 3.0.
    // With no rows at all the -1 would fail here too.
    EXPECT_NEAR(firstPicture / 1e9, 3.0, 0.5);
}

TEST(LorvaneCommandTest, AnalyzePrintsOneRecordPerItemAndWritesPreviews) {
    const auto folder = test::scratchFolder("analyze");
    const auto out = folder / "out.json";
    // The missing file sits between two good ones to show that it neither stops the run nor
    // changes the exit status. Only standard output goes to the file, which keeps messages from
    // being counted as records.
    EXPECT_EQ(run("analyze --preview='" + folder.string() + "' '" +
                  test::mediaPath("cover_art.mp3") + "' /missing/song.mp3 '" +
                  test::mediaPath("tagged.mp3") + "' > '" + out.string() + "' 2>/dev/null"),
              0);
    std::ifstream file(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    // Must stop the test on a mismatch, because the lines are indexed from 0 to 2 below.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("\"hasPreviewImage\":true"), std::string::npos) << lines[0];
    // The missing item still gets a record in its own place, with type 0 and a null title, so
    // records can be matched to arguments by position.
    EXPECT_NE(lines[1].find("\"mediaType\":0"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("\"title\":null"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\"title\":\"Ein Lied\",\"artist\":\"Die Band\""), std::string::npos)
        << lines[2];
    // The preview's name is the whole file name with .png added, the old extension included.
    EXPECT_GT(std::filesystem::file_size(folder / "cover_art.mp3.png"), 100u);
    EXPECT_EQ(run("analyze 2>/dev/null"), 2);
    // A missing item alone gives 0, as the run above shows, so the 2 here comes from the preview
    // folder.
    EXPECT_EQ(run("analyze --preview=/no/such/folder x.mp3 2>/dev/null"), 2);
}

// Names are bytes: this one is Latin-1 with control characters and quotes. Python's own JSON
// reader (which refuses nan and the like here) must read every line the commands print.
TEST(LorvaneCommandTest, AnalyzeAndProbePrintValidJsonForAnyFileName) {
    const auto folder = test::scratchFolder("json-names");
    // The byte E9 followed by 01 is not valid UTF-8. The name has no single quote, which would end
    // the shell quoting used below.
    const std::string name = "caf\xE9\x01\t\"q\"";
    const auto movie = folder / (name + ".mkv");
    std::filesystem::copy_file(test::mediaPath("sync_clip.mkv"), movie);
    std::ofstream(folder / (name + ".srt")) << "1\n00:00:01,000 --> 00:00:02,000\nHello\n";
    const auto out = folder / "out.json";
    // run() puts the executable in front of the first command only, so the second names it again.
    // The second appends with >>, leaving the analyze record on the first line and the probe
    // record after it.
    ASSERT_EQ(run("analyze '" + movie.string() + "' > '" + out.string() + "' && " +
                  LORVANE_EXECUTABLE + " probe '" + movie.string() + "' >> '" + out.string() + "'"),
              0);
    const auto names = folder / "names.json";
    const std::string check =
        "python3 -c 'import json, sys\n"
        "def refuse(constant): sys.exit(\"not JSON: \" + constant)\n"
        "lines = open(sys.argv[1], encoding=\"utf-8\").read().splitlines()\n"
        "records = [json.loads(line, parse_constant=refuse) for line in lines]\n"
        "names = [records[0][\"filename\"]] + records[1][\"side_subtitle_files\"]\n"
        "print(json.dumps([n.rsplit(\"/\", 1)[1] for n in names]))' '" +
        out.string() + "' > '" + names.string() + "'";
    ASSERT_EQ(std::system(check.c_str()), 0);
    std::ifstream in(names);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(text,
              "[\"caf\\u00e9\\u0001\\t\\\"q\\\".mkv\", "
              "\"caf\\u00e9\\u0001\\t\\\"q\\\".srt\"]\n");
}

TEST(LorvaneCommandTest, FailuresExitNonZero) {
    // Two kinds of failure are told apart: 2 for a command line that cannot be used, such as no
    // source or an unknown command or option, and 1 for a proper request whose source does not
    // play.
    EXPECT_EQ(run("play 2>/dev/null"), 2);
    EXPECT_EQ(run("play /no/such/file.mp3 2>/dev/null"), 1);
    EXPECT_EQ(run("play '" + test::mediaPath("unknown_codec.mka") + "' 2>/dev/null"), 1);
    EXPECT_EQ(run("dance 2>/dev/null"), 2);
    EXPECT_EQ(run("--frobnicate 2>/dev/null"), 2);
}

TEST(LorvaneCommandTest, WithoutADisplayTheApplicationSaysSoInOneLine) {
    // The variables are removed for this launch alone. QT_QPA_PLATFORM has to go as well, since it
    // could select a Qt platform that needs no display.
    const auto errors = test::scratchFolder("no-display") / "stderr.txt";
    // Its own home, so that no running instance takes the launch.
    const std::string launch = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                               std::string(LORVANE_EXECUTABLE) + " --home '" +
                               errors.parent_path().string() + "' 2>'" + errors.string() + "'";
    const int status = std::system(launch.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(errors);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find("no display"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

}  // namespace
}  // namespace lorvane
