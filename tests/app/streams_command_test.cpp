// `lorvane streams` as a user runs it, against an HTTP server of the test.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include "support/media_http_server.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// Runs the built executable through a shell and checks its exit status, its printed text and the
// stream files it leaves under a scratch home. SetUp gives every test its own home and a local
// HTTP server, whose URL stands for a stream that can be opened. Within a test the runs share that
// home, so each one sees what the earlier ones stored, and the order of calls matters.
class StreamsCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home = test::scratchFolder("streams-command");
        server = std::make_unique<test::MediaHttpServer>(test::mediaPath("stream.ts"), "live.ts",
                                                         "video/mp2t");
    }

    // The exit status; standard output and error are kept in `out` and `err`.
    int run(const std::string& arguments) {
        const fs::path outFile = home / "out.txt";
        const fs::path errFile = home / "err.txt";
        // The arguments go to the shell unescaped, so callers put single quotes round titles with
        // spaces and round URLs. --home comes last and is passed even when the arguments are
        // empty.
        const std::string command = std::string(LORVANE_EXECUTABLE) + " streams " + arguments +
                                    " --home '" + home.string() + "' >'" + outFile.string() +
                                    "' 2>'" + errFile.string() + "'";
        const int status = std::system(command.c_str());
        // Both files are truncated by the next run, so out and err describe the latest run only.
        out = read(outFile);
        err = read(errFile);
        // -1 matches none of the expected statuses, so a shell that did not exit normally fails
        // the check.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string read(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path home;
    std::unique_ptr<test::MediaHttpServer> server;
    std::string out;
    std::string err;
};

TEST_F(StreamsCommandTest, AddsListsChangesAndRemoves) {
    const std::string url = server->url("live.ts");
    EXPECT_EQ(run("add 'Live TV' '" + url + "'"), 0) << err;
    EXPECT_EQ(run("add 'Radio' '" + url + "'"), 0) << err;
    EXPECT_EQ(run("list"), 0);
    EXPECT_EQ(out, "Live TV\t" + url + "\nRadio\t" + url + "\n");
    EXPECT_EQ(run("change 'Live TV' 'Sports' '" + url + "'"), 0) << err;
    EXPECT_EQ(run("remove Radio"), 0) << err;
    EXPECT_EQ(run("list"), 0);
    // One row remains: the change replaced Live TV instead of adding beside it, and Radio is gone.
    EXPECT_EQ(out, "Sports\t" + url + "\n");
    EXPECT_TRUE(fs::exists(home / "Library" / "Streams" / "Sports.stream"));
}

TEST_F(StreamsCommandTest, FailuresPrintTheAlertTextAndExitOne) {
    const std::string url = server->url("live.ts");
    ASSERT_EQ(run("add News '" + url + "'"), 0) << err;
    EXPECT_EQ(run("add News '" + url + "'"), 1);
    EXPECT_NE(err.find("Stream \"News\" already exists\n"), std::string::npos) << err;

    const std::string refused =
        "http://127.0.0.1:" + std::to_string(test::refusedPort()) + "/live.ts";
    EXPECT_EQ(run("add Gone '" + refused + "'"), 1);
    EXPECT_NE(err.find("Unable to open stream \"" + refused + "\"\n"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(home / "Library" / "Streams" / "Gone.stream"));

    // With the .stream suffix the last title makes a file name of 250 + 7 = 257 bytes, over the
    // usual limit of 255.
    for (const std::string& title :
         {std::string("a/b"), std::string(".."), std::string(250, 'x')}) {
        EXPECT_EQ(run("add '" + title + "' '" + url + "'"), 1) << title;
        // One line feed means a single-line message.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    EXPECT_EQ(run("remove Nothing"), 1);
    EXPECT_EQ(run("change Nothing Else '" + url + "'"), 1);
    EXPECT_EQ(run("list"), 0);
    EXPECT_EQ(out, "News\t" + url + "\n");
}

TEST_F(StreamsCommandTest, WrongArgumentsExitTwo) {
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run("add OnlyTitle"), 2);
    EXPECT_EQ(run("rename a b"), 2);
    EXPECT_EQ(run("list --loud"), 2);
}

}  // namespace
}  // namespace lorvane
