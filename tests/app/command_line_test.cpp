// The grammar every subcommand shares, through the real executable: both spellings of an
// option, help for each command, and one line with status 2 for a bad argument.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include "app/play_options.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// The status is -1 for a run that did not exit normally, which no expected status equals.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string rather than an error.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the built program through the shell and waits for it. The arguments go into the command
// line as they are, so paths in them have to be quoted by the caller.
Outcome lorvane(const std::string& arguments) {
    // Numbers the runs, so that two runs in one test, such as a help text and the one it is
    // compared with, write to different folders.
    static int count = 0;
    const fs::path folder = test::scratchFolder("command-line-" + std::to_string(++count));
    // Input comes from /dev/null, so a command that reads it meets the end at once instead of
    // waiting on the terminal.
    const std::string command = std::string(LORVANE_EXECUTABLE) + " " + arguments + " >'" +
                                (folder / "out").string() + "' 2>'" + (folder / "err").string() +
                                "' </dev/null";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code: on Linux an exit with 2 comes back as
    // 512, which WEXITSTATUS turns into 2 again.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(folder / "out"),
            readFile(folder / "err")};
}

// Single quotes keep spaces and other shell characters literal; the text must not hold a single
// quote itself, which would end the quoting early.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

TEST(CommandLineTest, EveryCommandTakesTheHomeInBothSpellings) {
    const std::string movie = quoted(test::mediaPath("sync_clip.mkv"));
    // The separator is part of the string, so the quoted folder joins on as --home '...' or
    // --home='...'.
    for (const std::string home : {"--home ", "--home="}) {
        const fs::path folder = test::scratchFolder("spelling");
        const std::string option = home + quoted(folder.string());
        // The option stands before, between and after the other arguments, since its place must
        // not matter.
        for (const std::string& arguments :
             {"play " + option + " --list-subs " + movie,
              "play " + movie + " " + option + " --list-subs", "analyze " + option + " " + movie,
              "streams list " + option,
              "library albums --music " + quoted(folder.string()) + " --videos " +
                  quoted(folder.string()) + " " + option}) {
            const Outcome run = lorvane(arguments);
            EXPECT_EQ(run.status, 0) << arguments << "\n" << run.err;
        }
        // The value was taken as the home, not as a source: the database is there.
        EXPECT_TRUE(fs::exists(folder / "Library")) << home;
    }
    // A path option other than --home, in the spelling with a space; the picture's name is the
    // whole source name with .png added.
    const fs::path previews = test::scratchFolder("spelling-previews");
    const Outcome run = lorvane("analyze --preview " + quoted(previews.string()) + " " +
                            quoted(test::mediaPath("cover_art.mp3")));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(previews / "cover_art.mp3.png"));
}

TEST(CommandLineTest, HelpForTheProgramAndEachCommand) {
    const Outcome program = lorvane("help");
    EXPECT_EQ(program.status, 0);
    // rfind from position 0 can match only at the start, so this asks that the text begin with the
    // usage line.
    EXPECT_EQ(program.out.rfind("usage: lorvane", 0), 0u) << program.out;
    EXPECT_EQ(lorvane("--help").out, program.out);
    for (const std::string command :
         {"play", "probe", "analyze", "preview", "serve", "streams", "library", "upnp"}) {
        const Outcome asked = lorvane(command + " --help");
        EXPECT_EQ(asked.status, 0) << command << asked.err;
        EXPECT_EQ(asked.out.rfind("usage: lorvane " + command, 0), 0u) << asked.out;
        EXPECT_NE(asked.out.find("--help"), std::string::npos) << asked.out;
        // The spaces around the name demand an entry of its own in the list, not a mention inside
        // another word.
        EXPECT_NE(program.out.find("  " + command + " "), std::string::npos) << command;
        EXPECT_EQ(lorvane("help " + command).out, asked.out) << command;
    }
    EXPECT_NE(lorvane("play --help").out.find("--audio-out device|null|PATH.wav"),
              std::string::npos);
    // A help topic that is no command is a bad argument, not a request for the general help.
    EXPECT_EQ(lorvane("help dance").status, 2);
}

TEST(CommandLineTest, ABadArgumentIsOneLineAndStatusTwo) {
    const std::string movie = quoted(test::mediaPath("sync_clip.mkv"));
    // The second member is a piece of the message that must point at the culprit; the rest of the
    // wording is left free.
    struct Case {
        std::string arguments;
        std::string says;
    };
    // Among these are a value on a switch that takes none (--shuffle=yes), an option left without
    // its value (--home at the end), a port above 65535, a missing file and a word too many.
    for (const Case& c : {
             Case{"play " + movie + " --volume=300", "--volume"},
             Case{"play " + movie + " --shuffle=yes", "--shuffle"},
             Case{"play " + movie + " --repeat", "--repeat"},
             Case{"probe --backend=yes " + movie, "--backend"},
             Case{"probe", "FILE"},
             Case{"analyze " + movie + " --home", "--home"},
             Case{"analyze --frobnicate " + movie, "unknown option --frobnicate"},
             Case{"serve --http=99999", "--http needs a port"},
             Case{"serve --http 80 extra", "unexpected argument extra"},
             Case{"preview " + movie + " --position 2 --out x.png", "--position"},
             Case{"streams list --wait=3", "unknown option --wait"},
             Case{"library songs", "songs"},
             Case{"upnp servers --wait 0", "--wait"},
             Case{"dance", "unknown command 'dance'"},
             Case{"--frobnicate", "unknown option --frobnicate"},
         }) {
        const Outcome run = lorvane(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        // One line feed means one line: a usage text printed after the message would raise the
        // count.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.arguments << "\n"
                                                                       << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << "\n" << run.err;
        EXPECT_EQ(run.err.rfind("lorvane", 0), 0u) << run.err;
    }
}

TEST(CommandLineTest, PlayOptionsTakeBothSpellingsAndKeepBytes) {
    std::string error;
    // A hex escape takes in every hex digit that follows; the dot ends this one after E9. The byte
    // must come out of parsing unchanged.
    const std::string latin1 = "caf\xE9.mp3";  // a file name that is not UTF-8
    // "--" ends the options, so -odd.mp3 after it is a source although it starts with a dash.
    const auto options = PlayOptions::parse(
        {"--home", "h", latin1, "--events", "e.json", "--repeat", "one", "--", "-odd.mp3"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->home, "h");
    EXPECT_EQ(options->events, "e.json");
    // The word is stored as a number: "one" becomes 2.
    EXPECT_EQ(options->repeat, 2);
    EXPECT_EQ(options->sources, (std::vector<std::string>{latin1, "-odd.mp3"}));

    // A request for help is accepted without a source.
    const auto help = PlayOptions::parse({"--help"}, error);
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->help);
    // An option without its value, a value on a switch, and two switches that contradict each
    // other.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"a.mp3", "--home"},
                                                      {"a.mp3", "--list-subs=1"},
                                                      {"a.mp3", "--shuffle", "--no-shuffle"}}) {
        EXPECT_FALSE(PlayOptions::parse(arguments, error)) << arguments.back();
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace lorvane
