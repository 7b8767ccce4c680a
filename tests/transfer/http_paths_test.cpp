// Which items a client path can reach: Documents and what is below it, however links point;
// never Documents itself for deleting or renaming; names with any bytes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "http_test_fixture.h"

namespace lorvane {
namespace {

using namespace test;

// Documents with links that lead out of it, into it, nowhere and round in circles, next to a
// folder and a file outside it that must never change.
class HttpPathTest : public HttpServerTest {
  protected:
    void SetUp() override {
        HttpServerTest::SetUp();
        outside_ = base_ / "outside";
        fs::create_directories(outside_ / "sub");
        std::ofstream(outside_ / "secret.txt") << "secret";
        std::ofstream(outside_ / "sub" / "deep.txt") << "deep";
        std::ofstream(base_ / "outside.txt") << "keep me";
        fs::create_directories(root_ / "Music" / "Inner");
        std::ofstream(root_ / "Music" / "a.mp3") << "music";
        fs::create_directory_symlink(outside_, root_ / "out");         // absolute, to a folder
        fs::create_symlink(base_ / "outside.txt", root_ / "outfile");  // absolute, to a file
        fs::create_directory_symlink("../outside", root_ / "rel");     // relative
        fs::create_directory_symlink("..", root_ / "up");              // the folder above
        fs::create_directory_symlink("../../outside", root_ / "Music" / "back");
        fs::create_symlink(base_ / "nothing", root_ / "dangling");
        fs::create_symlink("loop", root_ / "loop");
        fs::create_directory_symlink("Music", root_ / "in");  // inside: stays usable
        outsideBefore_ = outsideItems();
    }
    // Everything outside Documents that a link leads to.
    std::map<std::string, std::string> outsideItems() {
        auto items = snapshot(outside_);
        items["../outside.txt"] = readFile(base_ / "outside.txt");
        return items;
    }
    void expectNothingOutsideChanged(const std::string& context) {
        EXPECT_EQ(outsideItems(), outsideBefore_) << context;
        EXPECT_FALSE(fs::exists(base_ / "new")) << context;
        EXPECT_FALSE(fs::exists(base_ / "moved")) << context;
        EXPECT_TRUE(fs::is_empty(temporary_)) << context;
    }

    fs::path outside_;
    std::map<std::string, std::string> outsideBefore_;
};

// The battery: every route with every hostile path, each answered in JSON, nothing outside
// Documents read, listed, written, moved or deleted.
TEST_F(HttpPathTest, HostilePathsOnEveryRouteEscapeNothing) {
    // Paths whose folder lies outside Documents (or cannot be told): "Invalid path" for every
    // route, in both places of a rename.
    const std::vector<std::string> through = {
        "/out/secret.txt",
        "/out/sub",
        "/out/new",
        "/out/sub/new",
        "/out/sub/deep.txt",
        "/rel/secret.txt",
        "/rel/new",
        "/up/outside.txt",
        "/up/outside/secret.txt",
        "/up/new",
        "/Music/back/secret.txt",
        "/in/back/secret.txt",
        "/in/back/new",
        "/dangling/x",
        "/loop/x",
        "/outfile/x",
        "/up/Documents/../outside.txt",
        "/%2e%2e/outside.txt",
        "/Music/%2E%2E/%2E%2E/outside.txt",
    };
    const auto upload = [this](const std::string& target) {
        return HttpServerTest::upload(target, "x").body;
    };
    for (const auto& path : through) {
        const std::string encoded = path;  // already a valid query value
        const std::vector<std::pair<std::string, std::string>> answers = {
            {"getcontent", get("/getcontent?path=" + encoded).body},
            {"getfile", get("/getfile?path=" + encoded).body},
            {"fileexists", get("/fileexists?path=" + encoded).body},
            {"createdir", get("/createdir?path=" + encoded).body},
            {"createfile", upload("/createfile?path=" + encoded + "&size=1")},
            {"rename from", get("/rename?path=" + encoded + "&newpath=/moved").body},
            {"rename to", get("/rename?path=/Music/a.mp3&newpath=" + encoded).body},
            {"delete", get("/delete?path=" + encoded).body},
        };
        for (const auto& [route, body] : answers) {
            EXPECT_EQ(body, refused("Invalid path")) << route << " " << path;
            EXPECT_TRUE(validJson(body)) << route << " " << path;
        }
        expectNothingOutsideChanged(path);
    }
    EXPECT_TRUE(fs::exists(root_ / "Music" / "a.mp3"));
    EXPECT_FALSE(fs::exists(root_ / "moved"));

    // The links themselves: what they point to is neither listed nor sent; they are taken
    // names; reading them gives nothing away.
    for (const std::string link : {"/out", "/rel", "/up", "/Music/back", "/outfile"}) {
        EXPECT_EQ(get("/getcontent?path=" + link).body, refused("Invalid path")) << link;
        EXPECT_EQ(get("/getfile?path=" + link).body, refused("Invalid path")) << link;
        EXPECT_EQ(get("/fileexists?path=" + link).body, ok()) << link;
        EXPECT_EQ(get("/createdir?path=" + link).body, refused("File/Directory already exists"))
            << link;
        EXPECT_EQ(upload("/createfile?path=" + link + "&size=1"),
                  refused("File/Directory already exists"))
            << link;
        EXPECT_EQ(get("/rename?path=/Music/a.mp3&newpath=" + link).body,
                  refused("File/Directory already exists"))
            << link;
        expectNothingOutsideChanged(link);
    }
    for (const std::string link : {"/dangling", "/loop"}) {
        for (const std::string route : {"getcontent", "getfile"}) {
            const auto body = get("/" + route + "?path=" + link).body;
            EXPECT_TRUE(body == refused("File/Directory not found") ||
                        body == refused("Invalid path"))
                << route << " " << link << ": " << body;
        }
        EXPECT_EQ(get("/createdir?path=" + link).body, refused("File/Directory already exists"))
            << link;
        EXPECT_EQ(upload("/createfile?path=" + link + "&size=1"),
                  refused("File/Directory already exists"))
            << link;
    }
    expectNothingOutsideChanged("links");
}

// A link that stays inside Documents is an ordinary folder or file to the client.
TEST_F(HttpPathTest, LinksInsideDocumentsStayUsable) {
    fs::create_symlink("Music/a.mp3", root_ / "song.mp3");
    // Out of Documents and back into it: where it ends counts.
    fs::create_directory_symlink("../../../Documents/Music", root_ / "Music" / "Inner" / "again");
    const auto listing = get("/getcontent?path=/in").body;
    EXPECT_NE(listing.find("{\"name\":\"a\",\"ext\":\"mp3\",\"size\":\"5\"}"), std::string::npos)
        << listing;
    EXPECT_EQ(get("/getfile?path=/in/a.mp3").body, "music");
    EXPECT_EQ(get("/getfile?path=/song.mp3").body, "music");
    EXPECT_EQ(get("/getfile?path=/Music/Inner/again/a.mp3").body, "music");
    EXPECT_EQ(get("/fileexists?path=/in/Inner").body, ok());
    EXPECT_EQ(get("/createdir?path=/in/Made").body, ok());
    EXPECT_TRUE(fs::is_directory(root_ / "Music" / "Made"));
    EXPECT_EQ(upload("/createfile?path=/in/up.txt&size=2", "up").body, ok());
    EXPECT_EQ(readFile(root_ / "Music" / "up.txt"), "up");
    EXPECT_EQ(get("/rename?path=/in/up.txt&newpath=/in/Inner/up.txt").body, ok());
    EXPECT_EQ(readFile(root_ / "Music" / "Inner" / "up.txt"), "up");
    // The root listing shows an inside link by what it points to, an outside or dangling one
    // listed as the folder kind with no size: nothing about its target.
    const auto top = get("/getcontent?path=/").body;
    EXPECT_TRUE(validJson(top)) << top;
    EXPECT_NE(top.find("{\"name\":\"song\",\"ext\":\"mp3\",\"size\":\"5\"}"), std::string::npos);
    EXPECT_NE(top.find("{\"name\":\"in\",\"ext\":\"dir\",\"size\":\"\"}"), std::string::npos);
    EXPECT_NE(top.find("{\"name\":\"outfile\",\"ext\":\"dir\",\"size\":\"\"}"), std::string::npos);
    EXPECT_NE(top.find("{\"name\":\"dangling\",\"ext\":\"dir\",\"size\":\"\"}"), std::string::npos);
    EXPECT_EQ(top.find("\"size\":\"7\""), std::string::npos) << "the size of outside.txt";
    expectNothingOutsideChanged("inside links");
}

// Deleting or renaming a link handles the link; what it points to stays as it was.
TEST_F(HttpPathTest, DeletingOrRenamingALinkLeavesItsTarget) {
    for (const std::string link :
         {"/out", "/rel", "/up", "/outfile", "/dangling", "/loop", "/Music/back"}) {
        EXPECT_EQ(get("/delete?path=" + link).body, ok()) << link;
        EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / link.substr(1)))) << link;
        expectNothingOutsideChanged(link);
    }
    EXPECT_EQ(get("/rename?path=/in&newpath=/Music/Inner/in").body, ok());
    EXPECT_TRUE(fs::is_symlink(root_ / "Music" / "Inner" / "in"));
    EXPECT_EQ(get("/delete?path=/Music/Inner/in").body, ok());
    EXPECT_EQ(readFile(root_ / "Music" / "a.mp3"), "music");
    // A folder holding links to the outside goes with its links, not through them.
    fs::create_directories(root_ / "Box");
    fs::create_directory_symlink(outside_, root_ / "Box" / "out");
    fs::create_symlink(outside_ / "secret.txt", root_ / "Box" / "secret.txt");
    EXPECT_EQ(get("/delete?path=/Box").body, ok());
    EXPECT_FALSE(fs::exists(root_ / "Box"));
    expectNothingOutsideChanged("a folder with links");
}

// Documents itself is never deleted or renamed, however its path is written.
TEST_F(HttpPathTest, DocumentsItselfCanBeNeitherDeletedNorRenamed) {
    for (const char* path : {"/", "", "//", "/.", ".", "/./", "%2F"}) {
        EXPECT_EQ(get(std::string("/delete?path=") + path).body, refused("Invalid path")) << path;
        EXPECT_EQ(get(std::string("/rename?path=") + path + "&newpath=/Renamed").body,
                  refused("Invalid path"))
            << path;
    }
    EXPECT_EQ(get("/rename?path=/Music&newpath=/").body, refused("File/Directory already exists"));
    EXPECT_TRUE(fs::is_directory(root_));
    EXPECT_FALSE(fs::exists(root_ / "Renamed"));
    EXPECT_EQ(get("/createdir?path=/After").body, ok());
    EXPECT_EQ(get("/fileexists?path=/Music/a.mp3").body, ok());
    EXPECT_TRUE(events().size() == 1u) << "only the folder made afterwards";
}

// Names with '&' and '=' arrive whole, as the page encodes them.
TEST_F(HttpPathTest, NamesWithAmpersandsAndEqualsSigns) {
    EXPECT_EQ(upload("/createfile?path=%2Fa%26b.txt&size=3", "abc").body, ok());
    EXPECT_EQ(readFile(root_ / "a&b.txt"), "abc");
    EXPECT_FALSE(fs::exists(root_ / "a"));
    EXPECT_EQ(get("/createdir?path=%2Fx%3Dy%26z").body, ok());
    EXPECT_TRUE(fs::is_directory(root_ / "x=y&z"));
    EXPECT_EQ(get("/fileexists?path=%2Fa%26b.txt").body, ok());
    EXPECT_EQ(get("/getfile?path=%2Fa%26b.txt").body, "abc");
    EXPECT_EQ(get("/rename?path=%2Fa%26b.txt&newpath=%2Fx%3Dy%26z%2Fc%3Dd%26e.txt").body, ok());
    EXPECT_EQ(readFile(root_ / "x=y&z" / "c=d&e.txt"), "abc");
    const auto listing = get("/getcontent?path=%2Fx%3Dy%26z").body;
    EXPECT_EQ(listing,
              "{\"result\":true,\"message\": null,\"data\":[{\"name\":\"c=d&e\","
              "\"ext\":\"txt\",\"size\":\"3\"}]}");
    EXPECT_EQ(get("/delete?path=%2Fx%3Dy%26z").body, ok());
    EXPECT_FALSE(fs::exists(root_ / "x=y&z"));
}

// Names that are not UTF-8 are listed in valid JSON (each stray byte shown as the Latin-1
// letter of the same number) and that shown name reaches the item.
TEST_F(HttpPathTest, NamesThatAreNotUtf8) {
    std::ofstream(root_ / "caf\xE9.txt") << "latin";
    fs::create_directories(root_ / "d\xFF\xFE");
    std::ofstream(root_ / "d\xFF\xFE" / "in\x80side.txt") << "in";
    std::ofstream(root_ / "ok\xC3\xA9.txt") << "utf8";
    const auto listing = get("/getcontent?path=/").body;
    EXPECT_TRUE(validJson(listing)) << listing;
    EXPECT_NE(listing.find("{\"name\":\"caf\xC3\xA9\",\"ext\":\"txt\",\"size\":\"5\"}"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("{\"name\":\"d\xC3\xBF\xC3\xBE\",\"ext\":\"dir\",\"size\":\"\"}"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("{\"name\":\"ok\xC3\xA9\",\"ext\":\"txt\",\"size\":\"4\"}"),
              std::string::npos)
        << listing;
    // What the page sends back for the shown names.
    EXPECT_EQ(get("/getfile?path=/caf%C3%A9.txt").body, "latin");
    EXPECT_EQ(get("/getfile?path=/ok%C3%A9.txt").body, "utf8");  // a real é stays itself
    const auto inner = get("/getcontent?path=/d%C3%BF%C3%BE").body;
    EXPECT_TRUE(validJson(inner)) << inner;
    EXPECT_NE(inner.find("\"name\":\"in\xC2\x80side\""), std::string::npos) << inner;
    EXPECT_EQ(get("/getfile?path=/d%C3%BF%C3%BE/in%C2%80side.txt").body, "in");
    EXPECT_EQ(get("/fileexists?path=/caf%C3%A9.txt").body, ok());
    EXPECT_EQ(get("/rename?path=/caf%C3%A9.txt&newpath=/cafe.txt").body, ok());
    EXPECT_EQ(readFile(root_ / "cafe.txt"), "latin");
    EXPECT_EQ(upload("/createfile?path=/d%C3%BF%C3%BE/new.txt&size=3", "new").body, ok());
    EXPECT_EQ(readFile(root_ / "d\xFF\xFE" / "new.txt"), "new");
    EXPECT_EQ(get("/delete?path=/d%C3%BF%C3%BE").body, ok());
    EXPECT_FALSE(fs::exists(root_ / "d\xFF\xFE"));
    // The owner hears the real path, with the real bytes.
    const auto heard = events();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), "deleted " + root_.string() + "//d\xFF\xFE");
}

// A tree far deeper than anyone makes by hand: each request walks its path once (listing or
// creating at the bottom used to take minutes at this depth), and deleting it holds no
// descriptor per level, so it works with far fewer descriptors than levels.
TEST_F(HttpServerTest, DeepTreesAreListedCreatedAndDeleted) {
    constexpr int kDepth = 1500;
    std::string deep;
    {
        int folder = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level < kDepth && folder >= 0; ++level) {
            ASSERT_EQ(mkdirat(folder, "d", 0777), 0) << level;
            const int next = openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(folder);
            folder = next;
            deep += "/d";
        }
        ASSERT_GE(folder, 0);
        close(folder);
    }
    EXPECT_EQ(get("/getcontent?path=" + deep).body,
              "{\"result\":true,\"message\": null,\"data\":[]}");
    EXPECT_EQ(get("/createdir?path=" + deep + "/new").body, ok());
    EXPECT_EQ(upload("/createfile?path=" + deep + "/new/f.txt&size=1", "f").body, ok());
    EXPECT_EQ(get("/getfile?path=" + deep + "/new/f.txt").body, "f");

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limited), 0);
    const auto deleted = get("/delete?path=/d").body;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_EQ(deleted, ok());
    EXPECT_TRUE(snapshot(root_).empty());
}

}  // namespace
}  // namespace lorvane
