// The file-manager server's seven commands, its page resources and its replies, through a real
// HTTP client.
#include <thread>

#include "http_test_fixture.h"

namespace lorvane {
namespace {

using namespace test;

// The POCO session behind get() doesn't follow redirects, so the 301 itself is visible here. Its
// Location is relative: resolved against "/", it leads to /index.html, which the next check
// fetches.
TEST_F(HttpServerTest, RootRedirectsToThePage) {
    const auto answer = get("/");
    EXPECT_EQ(answer.status, 301);
    EXPECT_EQ(answer.response.get("Location"), "index.html");
    EXPECT_EQ(get("/index.html").body, "<html>page</html>");
    EXPECT_EQ(get("/missing.css").status, 404);
    // A query or fragment names the same file, as pages add them to outwit caches.
    EXPECT_EQ(get("/index.html?v=2").body, "<html>page</html>");
    EXPECT_EQ(get("/index.html?v=2#top").body, "<html>page</html>");
    EXPECT_EQ(get("/missing.css?v=2").status, 404);
    EXPECT_EQ(get("/?v=2").status, 301);
    // The target would lead out of the resource folder and back to the index.html that exists
    // there, so a 404 can't come from a missing file: the ".." itself has to be turned down.
    EXPECT_EQ(get("/../resources/index.html").status, 404);
}

TEST_F(HttpServerTest, Listings) {
    // SetUp has already made the staging folder inside the root, so an empty list here also shows
    // that this folder is left out.
    EXPECT_EQ(get("/getcontent?path=/").body, "{\"result\":true,\"message\": null,\"data\":[]}");
    fs::create_directories(root_ / "Music" / "Live");
    // Each stream is a temporary that closes at the end of its statement, so the bytes are on disk
    // before the listing asks for sizes.
    std::ofstream(root_ / "Music" / "a.mp3") << std::string(1000, 'a');
    std::ofstream(root_ / "Music" / "archive.tar.gz") << "gz";
    std::ofstream(root_ / "Music" / "README") << "read me";
    std::ofstream(root_ / "Music" / "a.b.") << "b";
    std::ofstream(root_ / "Music" / ".hidden") << "h";
    // Keyed by the name on disk; the order of the map plays no part. A name splits at its last
    // dot: "archive.tar.gz" gives "archive.tar" and "gz", while a leading dot gives an empty name.
    // Sizes are byte counts written as strings, and empty for a folder.
    std::map<std::string, std::string> entries = {
        {"a.mp3", "{\"name\":\"a\",\"ext\":\"mp3\",\"size\":\"1000\"}"},
        {"Live", "{\"name\":\"Live\",\"ext\":\"dir\",\"size\":\"\"}"},
        {"archive.tar.gz", "{\"name\":\"archive.tar\",\"ext\":\"gz\",\"size\":\"2\"}"},
        {"README", "{\"name\":\"README\",\"ext\":\"\",\"size\":\"7\"}"},
        // The page joins name and ext with a dot only when ext is not empty.
        {"a.b.", "{\"name\":\"a.b.\",\"ext\":\"\",\"size\":\"1\"}"},
        {".hidden", "{\"name\":\"\",\"ext\":\"hidden\",\"size\":\"1\"}"}};
    // Folders first, then the names in natural order.
    std::string expected = "[";
    // README comes last although "R" sorts before "a" in byte order, so case must not decide the
    // order.
    for (const char* name : {"Live", ".hidden", "a.b.", "a.mp3", "archive.tar.gz", "README"}) {
        // The text starts as "[" with size 1, so the first entry gets no comma and the later ones
        // do.
        expected += (expected.size() > 1 ? "," : "") + entries[name];
    }
    EXPECT_EQ(get("/getcontent?path=/Music").body,
              "{\"result\":true,\"message\": null,\"data\":" + expected + "]}");
    EXPECT_EQ(get("/getcontent").body, refused("Bad request parameters"));
    EXPECT_EQ(get("/getcontent?path=/nothing").body, refused("File/Directory not found"));
    // Listing a file gives the same refusal as listing a path that doesn't exist.
    EXPECT_EQ(get("/getcontent?path=/Music/a.mp3").body, refused("File/Directory not found"));
    // The name the page puts together from the listing reaches the file.
    EXPECT_EQ(get("/getfile?path=/Music/a.b.").body, "b");
    EXPECT_EQ(get("/rename?path=/Music/a.b.&newpath=/Music/c.d.").body, ok());
    EXPECT_EQ(get("/delete?path=/Music/c.d.").body, ok());
    EXPECT_FALSE(fs::exists(root_ / "Music" / "c.d."));
}

TEST_F(HttpServerTest, ListingsAreInNaturalOrder) {
    // Created out of order on purpose. Plain byte order would put "Episode 10" before "Episode 2"
    // and "épilogue" after "Zebra".
    for (const char* name : {"Episode 10.mkv", "Episode 2.mkv", "Episode 1.mkv", "épilogue.mkv",
                             "Zebra.mkv", "Season 2", "Season 10"}) {
        // A prefix test: rfind from position 0 can match only at the start. The two Season names
        // become folders, so they must lead the list although "S" sorts after "E".
        if (std::string(name).rfind("Season", 0) == 0) {
            fs::create_directories(root_ / name);
        } else {
            std::ofstream(root_ / name) << "x";
        }
    }
    const std::string body = get("/getcontent?path=/").body;
    std::vector<std::size_t> places;
    // "épilogue" comes before "Episode": l before s, the accent only a tie-breaker.
    for (const char* name : {"\"Season 2\"", "\"Season 10\"", "\"épilogue\"", "\"Episode 1\"",
                             "\"Episode 2\"", "\"Episode 10\"", "\"Zebra\""}) {
        // The quotes are part of the search text: without the closing one, "Episode 1" would also
        // match inside "Episode 10".
        places.push_back(body.find(name));
        // A missing name has to stop the test here. npos is the largest value, so a missing last
        // name would still pass as sorted below.
        ASSERT_NE(places.back(), std::string::npos) << name << " in " << body;
    }
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << body;
}

TEST_F(HttpServerTest, NamesThatNeedEscapingStillGiveValidJson) {
    std::ofstream(root_ / "say \"hi\" \\ now.txt") << "x";
    EXPECT_EQ(get("/getcontent?path=/").body,
              "{\"result\":true,\"message\": null,\"data\":[{\"name\":\"say \\\"hi\\\" \\\\ "
              "now\",\"ext\":\"txt\",\"size\":\"1\"}]}");
}

TEST_F(HttpServerTest, CreateFolders) {
    EXPECT_EQ(get("/createdir?path=/Movies").body, ok());
    EXPECT_TRUE(fs::is_directory(root_ / "Movies"));
    EXPECT_EQ(get("/createdirX?path=/Other").body, ok());  // routed by prefix
    EXPECT_TRUE(fs::is_directory(root_ / "Other"));
    EXPECT_EQ(get("/createdir?path=/Movies").body, refused("File/Directory already exists"));
    // The parent /No doesn't exist, and the request fails instead of creating it on the way.
    EXPECT_EQ(get("/createdir?path=/No/Parent").body, refused("File/Directory create error"));
    EXPECT_EQ(get("/createdir").body, refused("Bad request parameters"));
    // Two folders were made, so two events; the three refusals add none. The double slash comes
    // from the root, a separator and a request path that keeps its own leading slash.
    EXPECT_EQ(events(), (std::vector<std::string>{"uploaded " + root_.string() + "//Movies",
                                                  "uploaded " + root_.string() + "//Other"}));
}

TEST_F(HttpServerTest, PathsOutsideTheRootAreRefusedAndTouchNothing) {
    std::ofstream(base_ / "outside.txt") << "keep me";
    // The same step outside is tried plain, percent-encoded in either case, without a leading
    // slash, and behind a folder: "/a/../../escape" climbs from a to the root and then above it.
    // The "%00" puts a zero byte in the middle of a name.
    for (const char* target : {"/delete?path=/../outside.txt", "/delete?path=%2e%2e/outside.txt",
                               "/delete?path=/%2E%2E/outside.txt", "/getfile?path=../outside.txt",
                               "/createdir?path=/a/../../escape", "/delete?path=/x%00.txt",
                               "/rename?path=/../outside.txt&newpath=/in.txt"}) {
        EXPECT_EQ(get(target).body, refused("Invalid path")) << target;
    }
    EXPECT_TRUE(fs::exists(base_ / "outside.txt"));
    EXPECT_FALSE(fs::exists(base_ / "escape"));
    // An absolute path is taken inside the root.
    EXPECT_EQ(get("/fileexists?path=" + (base_ / "outside.txt").string()).body,
              refused("File/Directory not found"));
}

TEST_F(HttpServerTest, UploadsAndTheirFailures) {
    // A refused upload says why.
    EXPECT_EQ(upload("/createfile?path=/x.avi&size=100", std::string(99, 'x')).body,
              refused("The upload did not arrive complete"));
    // One byte short of the declared 100 leaves neither a file at the target nor a partial one in
    // the staging folder.
    EXPECT_FALSE(fs::exists(root_ / "x.avi"));
    EXPECT_TRUE(fs::is_empty(temporary_));

    EXPECT_EQ(upload("/createfile?path=/x.avi&size=100", std::string(100, 'x')).body, ok());
    EXPECT_EQ(fs::file_size(root_ / "x.avi"), 100u);
    EXPECT_TRUE(fs::is_empty(temporary_));
    // Read straight after the reply, without waiting, so the upload callback has to run before the
    // answer is sent. The failed attempt added no event.
    EXPECT_EQ(events(), (std::vector<std::string>{"uploaded " + root_.string() + "//x.avi"}));

    EXPECT_EQ(upload("/createfile?path=/x.avi&size=100", std::string(100, 'y')).body,
              refused("File/Directory already exists"));
    // The name y.avi is still free, so a missing or non-numeric size is the sole reason for the
    // refusal.
    for (const char* size : {"", "&size=abc"}) {
        EXPECT_EQ(upload(std::string("/createfile?path=/y.avi") + size, "y").body,
                  refused("Bad request parameters"))
            << size;
    }
}

// An empty file is a file like any other: it arrives, and a part that is not empty when the
// size says 0 is refused.
TEST_F(HttpServerTest, EmptyFilesAreUploaded) {
    EXPECT_EQ(upload("/createfile?path=/y.avi&size=0", "y").body,
              refused("The upload did not arrive complete"));
    EXPECT_FALSE(fs::exists(root_ / "y.avi"));
    EXPECT_EQ(upload("/createfile?path=/empty.txt&size=0", "").body, ok());
    // Stops the test if the file is missing, because file_size would throw on it.
    ASSERT_TRUE(fs::exists(root_ / "empty.txt"));
    EXPECT_EQ(fs::file_size(root_ / "empty.txt"), 0u);
    EXPECT_TRUE(fs::is_empty(temporary_));
}

// The staging folder removed (or replaced by an empty one) while the server runs: every later
// upload still arrives, and the folder stays out of listings.
TEST_F(HttpServerTest, TheStagingFolderComesBackWhenRemoved) {
    for (int round = 0; round < 3; ++round) {
        fs::remove_all(temporary_);
        // A new name per round, since a repeated one would be refused as already existing.
        const std::string name = "/after" + std::to_string(round) + ".bin";
        EXPECT_EQ(upload("/createfile?path=" + name + "&size=5", "12345").body, ok()) << round;
        // The leading slash must go: joining root_ with "/after0.bin" would discard root_ and give
        // an absolute path.
        EXPECT_EQ(readFile(root_ / name.substr(1)), "12345") << round;
        EXPECT_TRUE(fs::is_directory(temporary_));
        EXPECT_EQ(get("/getcontent?path=/").body.find("lorvane-staging"), std::string::npos);
    }
}

TEST_F(HttpServerTest, SeveralUploadsAtOnce) {
    std::vector<std::thread> clients;
    for (int i = 0; i < 6; ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        clients.emplace_back([this, i] {
            // Lengths run from 200000 to 200005, so files stored under each other's names show up
            // in the size check below.
            const std::string content(200'000 + i, static_cast<char>('a' + i));
            EXPECT_EQ(upload("/createfile?path=/f" + std::to_string(i) +
                                 ".bin&size=" + std::to_string(content.size()),
                             content)
                          .body,
                      ok());
        });
    }
    // Joining comes first: the files must be complete before they are measured, and destroying a
    // thread that is still joinable ends the program.
    for (auto& client : clients) {
        client.join();
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(fs::file_size(root_ / ("f" + std::to_string(i) + ".bin")), 200'000u + i);
    }
}

TEST_F(HttpServerTest, RenameDeleteAndDownload) {
    fs::create_directories(root_ / "Movies" / "Old");
    std::ofstream(root_ / "Movies" / "Old" / "clip.avi") << "clip";
    std::ofstream(root_ / "a.avi") << "movie bytes";
    EXPECT_EQ(get("/rename?path=/a.avi&newpath=/Movies/a.avi").body, ok());
    EXPECT_TRUE(fs::exists(root_ / "Movies" / "a.avi"));
    EXPECT_EQ(get("/rename?path=/a.avi&newpath=/b.avi").body, refused("File/Directory not found"));
    EXPECT_EQ(get("/rename?path=/Movies/a.avi").body, refused("Bad request parameters"));
    // An existing folder as the new path is refused; the file is not moved into it.
    EXPECT_EQ(get("/rename?path=/Movies/a.avi&newpath=/Movies/Old").body,
              refused("File/Directory already exists"));

    const auto download = get("/getfile?path=/Movies/a.avi");
    EXPECT_EQ(download.body, "movie bytes");
    EXPECT_EQ(download.response.get("Content-Disposition"),
              "attachment; filename=\"a.avi\"; filename*=UTF-8''a.avi");
    EXPECT_EQ(get("/getfile?path=/Movies").body, refused("File/Directory not found"));

    EXPECT_EQ(get("/fileexists?path=/Movies/Old/clip.avi").body, ok());
    // The folder still holds a.avi and Old/clip.avi, so deleting has to take its whole content
    // along.
    EXPECT_EQ(get("/delete?path=/Movies").body, ok());
    EXPECT_FALSE(fs::exists(root_ / "Movies"));
    EXPECT_EQ(get("/delete?path=/Movies").body, refused("File/Directory not found"));
    // One deletion is reported for the folder, not one per item inside it. The refused requests
    // and the download leave no event.
    EXPECT_EQ(events(), (std::vector<std::string>{"moved " + root_.string() + "//a.avi " +
                                                      root_.string() + "//Movies/a.avi",
                                                  "deleted " + root_.string() + "//Movies"}));
}

TEST_F(HttpServerTest, DownloadsKeepAwkwardNames) {
    std::ofstream(root_ / "a b;c,ü.txt") << "x";
    // The space and the "ü" are percent-encoded in the request, the latter as its two UTF-8 bytes
    // C3 BC; the semicolon and comma go as they are.
    const auto download = get("/getfile?path=/a%20b;c,%C3%BC.txt");
    EXPECT_EQ(download.body, "x");
    // The plain form has one underscore per byte, hence two for "ü", and keeps ";" and "," inside
    // the quotes. The second form carries the exact name, with those two encoded as %3B and %2C.
    EXPECT_EQ(download.response.get("Content-Disposition"),
              "attachment; filename=\"a b;c,__.txt\"; filename*=UTF-8''a%20b%3Bc%2C%C3%BC.txt");
}

}  // namespace
}  // namespace lorvane
