// `lorvane library` and device-library keys given to `lorvane analyze` and `lorvane play`, each
// command a process of its own.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include "../library/device_library_fixture.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// Each test has folders of its own, and run leaves the latest command's output in out and err, so
// text needed after another run has to be copied first.
class LibraryCommandTest : public ::testing::Test {
  protected:
    // `environment`: variables set for the command, "NAME=VALUE ...".
    int run(const std::string& arguments, const std::string& environment = {}) {
        const fs::path outFile = folders.root / "out.txt";
        const fs::path errFile = folders.root / "err.txt";
        // env sets the variables for this one process; with none given it just starts the program.
        // The arguments reach the shell as they are, so callers quote names with spaces.
        const std::string command = "env " + environment + " " + std::string(LORVANE_EXECUTABLE) +
                                    " " + arguments + " >'" + outFile.string() + "' 2>'" +
                                    errFile.string() + "'";
        const int status = std::system(command.c_str());
        out = read(outFile);
        err = read(errFile);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The leading space lets this be appended straight to a command; --home takes the spelling
    // with a space, the other two the one with an equals sign.
    std::string folderOptions() const {
        return " --music='" + folders.music() + "' --videos='" + folders.videos() + "' --home '" +
               (folders.root / "home").string() + "'";
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    test::DeviceLibraryFolders folders{"library-command"};
    std::string out;
    std::string err;
};

TEST_F(LibraryCommandTest, ListsMoviesAlbumsAndSongsWithKeysThatStay) {
    ASSERT_EQ(run("library movies" + folderOptions()), 0) << err;
    const std::string movies = out;
    // A line holds the key, a tab and the title, so the output has to begin with a key.
    EXPECT_EQ(movies.rfind("ipod-library://item/", 0), 0u) << movies;
    EXPECT_NE(movies.find("\tLibrary Movie\n"), std::string::npos) << movies;
    // The second run is a new process that shares the folders and the home with the first; keys
    // made at random in each run would differ here.
    ASSERT_EQ(run("library movies" + folderOptions()), 0);
    EXPECT_EQ(out, movies) << "the same keys in another run";

    ASSERT_EQ(run("library albums" + folderOptions()), 0);
    EXPECT_EQ(out, "Blue Album\nLoose\n");
    ASSERT_EQ(run("library album 'Blue Album'" + folderOptions()), 0);
    // The songs are read line by line because their order counts, which a search of the whole
    // output would not show.
    std::istringstream lines(out);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_NE(first.find("\tFirst Song"), std::string::npos) << out;
    EXPECT_NE(second.find("\tSecond Song"), std::string::npos) << out;

    // An album that is not found gives 1, a listing the command does not know gives 2.
    EXPECT_EQ(run("library album 'No Such'" + folderOptions()), 1);
    EXPECT_EQ(run("library songs" + folderOptions()), 2);
}

TEST_F(LibraryCommandTest, AnalyzeAndPlayTakeTheKeys) {
    ASSERT_EQ(run("library movies" + folderOptions()), 0);
    // The key is what stands before the first tab: "KEY\tLibrary Movie" gives KEY.
    const std::string key = out.substr(0, out.find('\t'));
    const std::string home = " --home '" + (folders.root / "home").string() + "'";
    // The key has to lead to the movie without --videos naming its folder again.
    ASSERT_EQ(run("analyze '" + key + "'" + home), 0) << err;
    EXPECT_NE(out.find("\"filename\":\"" + key + "\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"mediaType\":3"), std::string::npos) << out;
    EXPECT_NE(out.find("\"title\":\"Library Movie\""), std::string::npos) << out;

    EXPECT_EQ(run("play '" + key + "' --home='" + (folders.root / "home").string() +
                  "' --audio-out=null --video-out=null"),
              0)
        << err;
    // A key that stands for no item fails with 1, as an unknown album does, and not with the 2 of
    // a bad argument.
    EXPECT_EQ(run("play ipod-library://item/12345 --home='" + (folders.root / "home").string() +
                  "' --audio-out=null --video-out=null"),
              1);
}

TEST_F(LibraryCommandTest, EachListingNeedsOnlyItsOwnFolder) {
    // A desktop user without Music and Videos folders: the defaults name folders that are not
    // there.
    const fs::path desktopHome = folders.root / "bare-home";
    // Only the config folder is made, so Music and Videos stay absent below this HOME.
    fs::create_directories(desktopHome / "config");
    const std::string bare = "HOME='" + desktopHome.string() + "' XDG_CONFIG_HOME='" +
                             (desktopHome / "config").string() + "'";
    const std::string home = " --home '" + (folders.root / "home").string() + "'";

    // Were the default Music folder needed for a list of movies, this run would fail, since HOME
    // has none.
    ASSERT_EQ(run("library movies --videos='" + folders.videos() + "'" + home, bare), 0) << err;
    EXPECT_NE(out.find("\tLibrary Movie\n"), std::string::npos) << out;
    ASSERT_EQ(run("library albums --music='" + folders.music() + "'" + home, bare), 0) << err;
    EXPECT_EQ(out, "Blue Album\nLoose\n");
    ASSERT_EQ(run("library album Loose --music='" + folders.music() + "'" + home, bare), 0) << err;

    // The folder a listing reads must still be there.
    EXPECT_EQ(run("library movies --music='" + folders.music() + "'" + home, bare), 1);
    // With only --music given, the movies are looked for in Videos under HOME, and the message has
    // to name that missing folder.
    EXPECT_NE(err.find("no folder " + (desktopHome / "Videos").string()), std::string::npos) << err;
}

}  // namespace
}  // namespace lorvane
