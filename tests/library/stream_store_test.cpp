// The saved streams against a real HTTP server on 127.0.0.1 serving an MPEG-TS stream.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <Poco/Net/ServerSocket.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "library/database.h"
#include "library/media_analysis.h"
#include "library/stream_store.h"
#include "support/media_http_server.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// Checks how StreamStore keeps a title and an address as a .stream file that holds just the
// address, together with a database record under the file's path. A save first probes the address,
// against a small HTTP server or through a function that the test passes in. The tests then
// compare the returned status and record with the folder and the database, also after a change or
// a removal. Failed saves matter as much as good ones: they must leave the folder and the records
// as they were.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class StreamStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home = test::scratchFolder("streams");
        folder = (home / "Streams").string();
        fs::create_directories(folder);
        // recordCount() opens this same file by its path, so the name has to match in both places.
        database = std::make_shared<Database>((home / "Database.sqlite").string());
        server = std::make_unique<test::MediaHttpServer>(test::mediaPath("stream.ts"), "live.ts",
                                                         "video/mp2t");
    }

    // Records stored under `filename`, counted in the store file itself (the lookup would make
    // one).
    int recordCount(const std::string& filename) {
        database->hasPassword();  // waits for the changes queued before
        sqlite3* db = nullptr;
        // A second connection, read-only, can create neither the file nor a record, so the count
        // shows just what the Database object has written.
        sqlite3_open_v2((home / "Database.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM MediaFile WHERE filename = ?", -1, &statement,
                           nullptr);
        sqlite3_bind_text(statement, 1, filename.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(statement);
        const int count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return count;
    }

    // Asks for a port on each call, so two calls may give different addresses. A test that needs
    // the same one twice keeps the string.
    std::string refusedUrl() const {
        return "http://127.0.0.1:" + std::to_string(test::refusedPort()) + "/live.ts";
    }

    // Holds the streams folder and, beside it, the database file. Because the database lies
    // outside the folder, a test can demand that the folder be empty.
    fs::path home;
    std::string folder;
    std::shared_ptr<Database> database;
    std::unique_ptr<test::MediaHttpServer> server;
};

TEST_F(StreamStoreTest, AddsAStreamThatOpensWithItsProbedRecord) {
    StreamStore store(folder, database);
    const std::string url = server->url("live.ts");
    const auto result = store.save("News 24", url);
    ASSERT_EQ(result.status, StreamStore::Status::Saved);
    const std::string path = folder + "/News 24.stream";
    EXPECT_EQ(readAll(path), url) << "exactly the URL's bytes, no line end";
    EXPECT_EQ(result.record.filename, path);
    // Type, width and codec can only come from probing the served clip; neither the title nor the
    // URL says them.
    EXPECT_EQ(result.record.mediaType, MediaTypeVideo);
    EXPECT_EQ(result.record.width, 160);
    EXPECT_EQ(result.record.videoCodec, "h264");
    const MediaFile stored = database->mediaFileWithFilename(path);
    // The same id means that the returned record is the stored one and not a second one for the
    // same path.
    EXPECT_EQ(stored.objectID, result.record.objectID);
    EXPECT_EQ(stored.mediaType, MediaTypeVideo);
    ASSERT_EQ(store.list().size(), 1u);
    EXPECT_EQ(store.list().front().title, "News 24");
    EXPECT_EQ(store.list().front().url, url);
}

TEST_F(StreamStoreTest, ATakenTitleIsRefusedUnlessItIsTheStreamBeingChanged) {
    StreamStore store(folder, database);
    const std::string url = server->url("live.ts");
    ASSERT_EQ(store.save("One", url).status, StreamStore::Status::Saved);
    ASSERT_EQ(store.save("Two", url).status, StreamStore::Status::Saved);
    // This address could not be opened, as .invalid names never resolve. AlreadyExists instead of
    // UnableToOpen shows that the title is checked before the address.
    EXPECT_EQ(store.save("One", "http://example.invalid/other").status,
              StreamStore::Status::AlreadyExists);
    // The third argument names the stream being changed. Turning "Two" into "One" would overwrite
    // another stream, so it is refused, while "One" may keep its own title below.
    EXPECT_EQ(store.save("One", url, "Two").status, StreamStore::Status::AlreadyExists);
    EXPECT_EQ(readAll(folder + "/One.stream"), url);
    EXPECT_EQ(store.save("One", url, "One").status, StreamStore::Status::Saved);
    EXPECT_EQ(streamAlreadyExistsText("One"), "Stream \"One\" already exists");
}

TEST_F(StreamStoreTest, AnAddressThatCannotBeOpenedLeavesNoFileAndNoRecord) {
    StreamStore store(folder, database);
    const std::string url = refusedUrl();
    EXPECT_EQ(store.save("Gone", url).status, StreamStore::Status::UnableToOpen);
    EXPECT_EQ(server->url("missing.ts").empty(), false);
    // Here the server does answer but has no such file, unlike the refused connection above. Both
    // have to end in the same status.
    EXPECT_EQ(store.save("Missing", server->url("missing.ts")).status,
              StreamStore::Status::UnableToOpen);
    EXPECT_TRUE(fs::is_empty(folder)) << "no stream file, no temporary file";
    EXPECT_EQ(recordCount(folder + "/Gone.stream"), 0);
    EXPECT_EQ(recordCount(folder + "/Missing.stream"), 0);
    EXPECT_EQ(unableToOpenStreamText(url), "Unable to open stream \"" + url + "\"");
}

TEST_F(StreamStoreTest, AHostThatNeverAnswersIsGivenUpAfterTheTimeout) {
    // Accepts connections (the kernel does) but never answers a request.
    Poco::Net::ServerSocket silent(Poco::Net::SocketAddress("127.0.0.1", 0));
    StreamStore store(folder, database);
    // Set before the save, since the wait for the silent host is limited by this value.
    store.setProbeTimeout(std::chrono::seconds(1));
    const auto start = std::chrono::steady_clock::now();
    // The socket was bound to port 0, so the system picked a free port and the address has to be
    // built from the one it reports.
    EXPECT_EQ(
        store
            .save("Silent", "http://127.0.0.1:" + std::to_string(silent.address().port()) + "/x.ts")
            .status,
        StreamStore::Status::UnableToOpen);
    // The bound is far above the one-second timeout, to leave room for a slow machine and still
    // catch a probe that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(StreamStoreTest, AStreamFileOnlyEverAppearsWholeUnderItsName) {
    // Probing is not the point here: every address "opens".
    StreamStore store(folder, database, [](const std::string&, MediaFile& record, auto) {
        // Setting the type is all that this probe does, and the saves below succeed on it without
        // any network.
        record.mediaType = MediaTypeVideo;
    });
    // Non-blocking, so the read loop ends when the queue is empty instead of waiting for another
    // event. The watch has to be in place before the first save, as earlier changes are not
    // reported.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_CLOSE_WRITE);
    // At more than 60000 bytes the address may take several writes, so a file written under its
    // final name could be seen half done.
    const std::string longUrl = "http://example.invalid/" + std::string(60000, 'a');
    ASSERT_EQ(store.save("Long", longUrl).status, StreamStore::Status::Saved);
    // The second save replaces the file under the same name, and the third changes title and
    // address together, so the old file has to go as well.
    ASSERT_EQ(store.save("Long", longUrl + "b", "Long").status, StreamStore::Status::Saved);
    ASSERT_EQ(store.save("Renamed", longUrl, "Long").status, StreamStore::Status::Saved);

    std::set<std::string> writtenNames;
    std::set<std::string> movedInNames;
    // The bytes are read as inotify_event structures, hence the alignment. The kernel hands over
    // whole events, so none is split between two reads.
    alignas(inotify_event) char buffer[1 << 16];
    for (;;) {
        const ssize_t length = ::read(watch, buffer, sizeof buffer);
        if (length <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // An event without a name has len 0 and nothing to read behind the header, so it
            // counts as an empty name.
            const std::string name = event->len ? event->name : "";
            (event->mask & IN_MOVED_TO ? movedInNames : writtenNames).insert(name);
            // The step is the header plus the name as padded by the kernel. "Long.stream" has 11
            // letters and is padded to 16 bytes, which with the 16-byte header makes a step of 32.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    for (const std::string& name : writtenNames) {
        EXPECT_FALSE(name.ends_with(".stream")) << name << " was written in place";
    }
    // A rename reports its target name as moved in. "Long.stream" was moved in twice, which the
    // set holds once.
    EXPECT_EQ(movedInNames, (std::set<std::string>{"Long.stream", "Renamed.stream"}));
    EXPECT_EQ(readAll(folder + "/Renamed.stream"), longUrl);
    EXPECT_FALSE(fs::exists(folder + "/Long.stream"));
    // One entry is left in the folder, so no temporary file stayed behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(StreamStoreTest, ChangingOnlyTheTitleKeepsTheRecordWithoutProbingAgain) {
    int probes = 0;
    StreamStore store(
        folder, database, [&probes](const std::string& url, MediaFile& record, auto deadline) {
            // Counts the call and then does a real analysis, which stops once the deadline has
            // passed.
            ++probes;
            analyzeMediaFile(url, record,
                             [deadline] { return std::chrono::steady_clock::now() > deadline; });
        });
    const std::string url = server->url("live.ts");
    auto added = store.save("Before", url);
    ASSERT_EQ(added.status, StreamStore::Status::Saved);
    // A probe of the address would not bring back this position, so finding 0.4 later proves that
    // the old record was carried over.
    added.record.position = 0.4;
    database->updateMediaFile(added.record);

    const auto changed = store.save("After", url, "Before");
    ASSERT_EQ(changed.status, StreamStore::Status::Saved);
    // The one probe is from adding the stream; the change of title made none.
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(changed.record.objectID, added.record.objectID);
    EXPECT_DOUBLE_EQ(changed.record.position, 0.4);
    EXPECT_EQ(changed.record.filename, folder + "/After.stream");
    EXPECT_FALSE(fs::exists(folder + "/Before.stream"));
    // The record moved with the file: none is left under the old path, and the new path has the
    // position.
    EXPECT_EQ(recordCount(folder + "/Before.stream"), 0);
    EXPECT_DOUBLE_EQ(database->mediaFileWithFilename(folder + "/After.stream").position, 0.4);
}

TEST_F(StreamStoreTest, AChangeToAnAddressThatCannotBeOpenedLeavesTheStreamAsItWas) {
    StreamStore store(folder, database);
    const std::string url = server->url("live.ts");
    auto added = store.save("Kept", url);
    ASSERT_EQ(added.status, StreamStore::Status::Saved);
    added.record.position = 0.25;
    database->updateMediaFile(added.record);

    // The first attempt changes title and address, the second the address alone. In both, the new
    // address has to be tried before the old file or record is touched.
    EXPECT_EQ(store.save("Moved", refusedUrl(), "Kept").status, StreamStore::Status::UnableToOpen);
    EXPECT_EQ(store.save("Kept", refusedUrl(), "Kept").status, StreamStore::Status::UnableToOpen);
    EXPECT_EQ(readAll(folder + "/Kept.stream"), url);
    EXPECT_FALSE(fs::exists(folder + "/Moved.stream"));
    const MediaFile record = database->mediaFileWithFilename(folder + "/Kept.stream");
    // The same id and position show that the record was not dropped and made anew on the way.
    EXPECT_EQ(record.objectID, added.record.objectID);
    EXPECT_DOUBLE_EQ(record.position, 0.25);
}

TEST_F(StreamStoreTest, RemovingDropsTheFileAndTheRecord) {
    StreamStore store(folder, database);
    ASSERT_EQ(store.save("Short", server->url("live.ts")).status, StreamStore::Status::Saved);
    // Removal reports success with Saved as well. A second removal finds nothing and says
    // NotFound.
    EXPECT_EQ(store.remove("Short"), StreamStore::Status::Saved);
    EXPECT_EQ(store.remove("Short"), StreamStore::Status::NotFound);
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(recordCount(folder + "/Short.stream"), 0);
}

TEST(StreamTitleTest, OnlyTitlesThatStandAsOneFileNameInTheFolderAreValid) {
    // The limit counts bytes, not characters, and includes the extension: the last title has 252
    // bytes, and 252 + 7 = 259 is over 255 although it has fewer letters than the valid one of
    // 248. The title with a NUL is built with its length of 8, since a plain literal would end
    // after "nul" and be valid.
    const struct {
        std::string title;
        bool valid;
    } cases[] = {
        {"News", true},
        {"   ", true},  // spaces count as a title
        {"Радио Юность", true},
        {".hidden", true},
        {std::string(248, 'x'), true},  // 248 + ".stream" = 255 bytes
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"../escape", false},
        {"/", false},
        {std::string("nul\0byte", 8), false},
        {std::string(249, 'x'), false},
        {std::string(124, 'x') + std::string(64, 'x') + "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ",
         false},  // 252 bytes, fewer characters
    };
    for (const auto& item : cases) {
        // The title is printed in quotes, so that the empty one and the one of spaces can be
        // recognised in a failure message.
        EXPECT_EQ(StreamStore::isValidTitle(item.title), item.valid) << "\"" << item.title << "\"";
    }
}

}  // namespace
}  // namespace lorvane
