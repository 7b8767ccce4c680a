// Listings of folders with locked folders in and around them: what is hidden, and how often the
// lock store is asked (each question is a round trip through the database's queue).
#include <atomic>
#include <set>

#include "http_test_fixture.h"

namespace lorvane {
namespace {

using namespace test;

// Locked folders given by their paths relative to Documents, counting every question.
struct CountedLocks {
    std::set<std::string> locked;
    std::atomic<int> questions = 0;

    FolderLocks locks() {
        return {[this](const std::string& relative) {
                    ++questions;
                    return locked.contains(relative);
                },
                [this](const std::string& relative) {
                    ++questions;
                    for (const auto& folder : locked) {
                        if (folder == relative || folder.starts_with(relative + "/")) {
                            return true;
                        }
                    }
                    return false;
                }};
    }
};

class HttpListingTest : public HttpServerTest {
  protected:
    void SetUp() override {
        HttpServerTest::SetUp();
        locks_ = counted_.locks();
        startServer();
    }
    // The names a listing shows, name and ext joined as the page joins them.
    std::set<std::string> listed(const std::string& folder) {
        const auto answer = get("/getcontent?path=" + folder);
        std::set<std::string> names;
        const auto array = Poco::JSON::Parser()
                               .parse(answer.body)
                               .extract<Poco::JSON::Object::Ptr>()
                               ->getArray("data");
        for (std::size_t i = 0; i < array->size(); ++i) {
            const auto entry = array->getObject(static_cast<unsigned>(i));
            const auto ext = entry->getValue<std::string>("ext");
            names.insert(entry->getValue<std::string>("name") +
                         (ext.empty() || ext == "dir" ? "" : "." + ext));
        }
        return names;
    }

    CountedLocks counted_;
};

// A folder of many files and folders asks the lock store once when nothing in it is locked, and
// once per folder among its entries when something is; files cost no question either way.
TEST_F(HttpListingTest, AListingAsksTheLockStoreOncePerFolderAtMost) {
    fs::create_directories(root_ / "Big");
    for (int i = 0; i < 300; ++i) {
        std::ofstream(root_ / "Big" / ("file" + std::to_string(i) + ".txt")) << i;
    }
    for (int i = 0; i < 10; ++i) {
        fs::create_directories(root_ / "Big" / ("folder" + std::to_string(i)));
    }
    struct Case {
        std::set<std::string> locked;
        int mostQuestions;
        std::size_t shown;
    };
    for (const Case& c :
         {Case{{}, 1, 310}, Case{{"/Elsewhere"}, 1, 310}, Case{{"/Big/folder3"}, 11, 309},
          Case{{"/Big/folder3/inner", "/Big/folder7"}, 11, 309}}) {
        counted_.locked = c.locked;
        // What checking the path itself costs, whatever the command.
        counted_.questions = 0;
        ASSERT_EQ(get("/fileexists?path=/Big").body, ok());
        const int pathQuestions = counted_.questions;
        counted_.questions = 0;
        const auto names = listed("/Big");
        const int listingQuestions = counted_.questions - pathQuestions;
        EXPECT_EQ(names.size(), c.shown) << *c.locked.begin();
        EXPECT_LE(listingQuestions, c.mostQuestions) << (c.locked.empty() ? "" : *c.locked.begin());
        for (const auto& folder : c.locked) {
            if (folder.starts_with("/Big/") && folder.find('/', 5) == std::string::npos) {
                EXPECT_FALSE(names.contains(folder.substr(5))) << folder;
            }
        }
    }
}

// Whatever the way to a locked folder (its own entry, a link to it, a link into it), the listing
// never shows it, nor the staging folder.
TEST_F(HttpListingTest, LockedFoldersAndLinksToThemAreHidden) {
    fs::create_directories(root_ / "Private" / "Inner");
    fs::create_directories(root_ / "Open");
    std::ofstream(root_ / "note.txt") << "n";
    fs::create_directory_symlink("Private", root_ / "to-private");
    fs::create_directory_symlink("Private/Inner", root_ / "to-inner");
    fs::create_directory_symlink("Open", root_ / "to-open");
    counted_.locked = {"/Private"};
    EXPECT_EQ(listed("/"), (std::set<std::string>{"Open", "note.txt", "to-open"}));
    EXPECT_EQ(get("/getcontent?path=/to-private").body, refused("File/Directory not found"));
    counted_.locked = {};
    EXPECT_EQ(listed("/"), (std::set<std::string>{"Open", "Private", "note.txt", "to-inner",
                                                  "to-open", "to-private"}));
}

// With dates asked for, each entry carries the time of its last change; without, the entries
// keep their three members.
TEST_F(HttpListingTest, DatesComeWhenAskedFor) {
    std::ofstream(root_ / "old.txt") << "o";
    fs::last_write_time(root_ / "old.txt",
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    const auto plain = get("/getcontent?path=/").body;
    EXPECT_EQ(plain,
              "{\"result\":true,\"message\": null,\"data\":[{\"name\":\"old\",\"ext\":"
              "\"txt\",\"size\":\"1\"}]}");
    const auto dated = get("/getcontent?path=/&dates=1").body;
    const auto entry = Poco::JSON::Parser()
                           .parse(dated)
                           .extract<Poco::JSON::Object::Ptr>()
                           ->getArray("data")
                           ->getObject(0);
    const auto modified = std::stoll(entry->getValue<std::string>("modified"));
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    EXPECT_NEAR(static_cast<double>(now - modified), 400.0 * 86400, 86400.0) << dated;
}

}  // namespace
}  // namespace lorvane

namespace lorvane {
namespace {

// Listings come in the order people sort names: numbers by their value, case and accents after
// the letters, names that are not UTF-8 among the rest by the form they are shown in.
TEST_F(HttpListingTest, ListingsComeInNaturalOrder) {
    const std::vector<std::string> expected = {"a",           "Clip 1.mp4",   "clip 2.mp4",
                                               "clip 10.mp4", "clip 10b.mp4", "eclair",
                                               "éclair 2",    "Zebra"};
    for (auto name = expected.rbegin(); name != expected.rend(); ++name) {
        std::ofstream(root_ / *name) << "x";
    }
    const auto body = get("/getcontent?path=/").body;
    const auto array =
        Poco::JSON::Parser().parse(body).extract<Poco::JSON::Object::Ptr>()->getArray("data");
    std::vector<std::string> names;
    for (std::size_t i = 0; i < array->size(); ++i) {
        const auto entry = array->getObject(static_cast<unsigned>(i));
        const auto ext = entry->getValue<std::string>("ext");
        names.push_back(entry->getValue<std::string>("name") + (ext.empty() ? "" : "." + ext));
    }
    EXPECT_EQ(names, expected) << body;
}

}  // namespace
}  // namespace lorvane
