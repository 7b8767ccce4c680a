// `lorvane upnp`, `lorvane play` and `lorvane analyze` with a real minidlna's items.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include "library/database.h"
#include "support/minidlna_server.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

// Runs the built executable as a child process through the shell and judges it by its exit status
// and the tab-separated or JSON lines it prints. Each test that needs a server calls start(),
// which makes two clips in a scratch folder and serves them; browse() then builds arguments for
// run(), and lines() splits what came back. What one step reads feeds the next: the URIs printed
// by browsing are the ones played and analysed. A status of -1 means that the child did not exit
// by itself, for instance because a signal ended it.
struct CommandRun {
    int status = -1;
    std::string out;
};

// The shell parses the arguments, so quotes and redirections in them work. Only standard output is
// captured, unless the caller adds 2>&1.
CommandRun run(const std::string& arguments) {
    CommandRun result;
    const std::string command = std::string(LORVANE_EXECUTABLE) + " " + arguments;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    // Reads to the end of the output before pclose(), so that a child with much to print is not
    // cut off by a closed pipe.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        result.out.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A final newline adds no empty entry, and empty text gives an empty list, so sizes can be
// compared with the number of printed lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

class UpnpCommandTest : public ::testing::Test {
  protected:
    void start(const std::string& interface = "lo") {
        folder_ = test::scratchFolder("upnp");
        home_ = folder_ / "home";
        ASSERT_TRUE(test::makeClip(folder_ / "media" / "Musique" / "a.mp3", "audio", "Čaj o páté"));
        ASSERT_TRUE(test::makeClip(folder_ / "media" / "Vidéos" / "m.mp4", "video", "Фильм"));
        // The process id tells this server from one that another test run announces at the same
        // time.
        name_ = "Lorvane Command " + std::to_string(::getpid());
        server_ = std::make_unique<test::MinidlnaServer>(
            folder_ / "server",
            std::vector<test::MinidlnaServer::MediaFolder>{{'A', folder_ / "media" / "Musique"},
                                                           {'V', folder_ / "media" / "Vidéos"}},
            name_, interface);
        std::string reason;
        ASSERT_TRUE(server_->start(reason)) << reason;
        // Browsing before the server has indexed both folders could find them empty, so one item
        // in each is awaited.
        ASSERT_TRUE(server_->waitForItems({"Browse Folders", "Musique"}, 1));
        ASSERT_TRUE(server_->waitForItems({"Browse Folders", "Vidéos"}, 1));
    }

    // Only builds the arguments. The single quotes keep "Browse Folders" one shell word, so a path
    // must not hold a single quote itself.
    std::string browse(const std::string& path) {
        return "upnp browse '" + server_->descriptionURL() + "' '" + path + "' --home '" +
               home_.string() + "'";
    }

    std::filesystem::path folder_;
    std::filesystem::path home_;
    std::string name_;
    // Null until start(). Declared last, so it is destroyed before the paths.
    std::unique_ptr<test::MinidlnaServer> server_;
};

TEST_F(UpnpCommandTest, BrowsesFoldersByTheirTitlesAndPlaysAndAnalysesItems) {
    start();
    const CommandRun root =
        run("upnp browse '" + server_->descriptionURL() + "' --home '" + home_.string() + "'");
    ASSERT_EQ(root.status, 0);
    const auto rootLines = lines(root.out);
    // Searched for rather than compared whole, since the root may list other folders too.
    EXPECT_NE(std::find(rootLines.begin(), rootLines.end(), "folder\t64\tBrowse Folders"),
              rootLines.end())
        << root.out;

    const CommandRun folders = run(browse("Browse Folders"));
    ASSERT_EQ(folders.status, 0);
    EXPECT_EQ(lines(folders.out),
              (std::vector<std::string>{"folder\t64$0\tMusique", "folder\t64$1\tVidéos"}));

    const std::string origin = "http://127.0.0.1:" + std::to_string(server_->port()) + "/";
    std::string uris[2];
    // One path has slashes at both ends and the other has none; both must resolve.
    const std::pair<const char*, const char*> cases[] = {{"/Browse Folders/Musique/", "Čaj o páté"},
                                                         {"Browse Folders/Vidéos", "Фильм"}};
    for (int i = 0; i < 2; ++i) {
        const CommandRun items = run(browse(cases[i].first));
        ASSERT_EQ(items.status, 0);
        const auto itemLines = lines(items.out);
        ASSERT_EQ(itemLines.size(), 1u) << items.out;
        const auto& line = itemLines[0];
        ASSERT_EQ(line.rfind("item\t" + origin + "MediaItems/", 0), 0u) << line;
        EXPECT_EQ(line.substr(line.rfind('\t') + 1), cases[i].second);
        uris[i] = line.substr(5, line.rfind('\t') - 5);
    }
    // The items have their records in the home's store, keyed by URI, not yet analysed.
    {
        // The inner scope closes the database before the next command runs with the same home.
        Database database((home_ / "Library" / "Database.sqlite").string());
        EXPECT_EQ(database.mediaFileWithFilename(uris[0], false).filename, uris[0]);
    }

    // Played through the engine with null outputs, as a list of both.
    EXPECT_EQ(run("play '" + uris[0] + "' '" + uris[1] +
                  "' --audio-out=null --video-out=null --home='" + home_.string() + "' 2>&1")
                  .status,
              0);

    const CommandRun analysed = run("analyze '" + uris[0] + "' '" + uris[1] + "'");
    ASSERT_EQ(analysed.status, 0);
    const auto records = lines(analysed.out);
    ASSERT_EQ(records.size(), 2u) << analysed.out;
    // Records come in the order of the arguments: the song first, with type 2, then the film, with
    // type 3.
    EXPECT_NE(records[0].find("\"mediaType\":2"), std::string::npos) << records[0];
    EXPECT_NE(records[0].find("\"title\":\"Čaj o páté\""), std::string::npos) << records[0];
    EXPECT_NE(records[1].find("\"mediaType\":3"), std::string::npos) << records[1];
}

TEST_F(UpnpCommandTest, BadArgumentsAndUnreadableServersFail) {
    // Status 2 stands for arguments that cannot be understood, 1 for a well-formed request that
    // fails.
    EXPECT_EQ(run("upnp 2>/dev/null").status, 2);
    EXPECT_EQ(run("upnp dance 2>/dev/null").status, 2);
    EXPECT_EQ(run("upnp servers --wait=soon 2>/dev/null").status, 2);
    EXPECT_EQ(run("upnp browse 2>/dev/null").status, 2);
    // start() has not run yet, so home_ is still empty and a scratch home is passed instead.
    EXPECT_EQ(run("upnp browse http://127.0.0.1:" + std::to_string(test::freePort()) +
                  "/rootDesc.xml --home '" + test::scratchFolder("home").string() + "' 2>/dev/null")
                  .status,
              1);
    start();
    // Here the server answers, but no folder has that title.
    EXPECT_EQ(run(browse("Browse Folders/Nowhere") + " 2>/dev/null").status, 1);
}

TEST_F(UpnpCommandTest, ServersListsTheServersThatAnswerASearch) {
    const auto interface = test::multicastInterface();
    if (interface.name.empty()) {
        GTEST_SKIP() << "no interface here can multicast: SSDP cannot be tried";
    }
    start(interface.name);
    const CommandRun servers = run("upnp servers --wait=5 --home '" + home_.string() + "'");
    ASSERT_EQ(servers.status, 0);
    bool found = false;
    for (const std::string& line : lines(servers.out)) {
        // Other servers on the network may answer as well, so only the line that begins with this
        // server's name counts. Its host depends on the interface, so just the port and path are
        // checked.
        if (line.rfind(name_ + "\thttp://", 0) == 0) {
            found = line.ends_with(":" + std::to_string(server_->port()) + "/rootDesc.xml");
        }
    }
    EXPECT_TRUE(found) << servers.out;
}

}  // namespace
}  // namespace lorvane
