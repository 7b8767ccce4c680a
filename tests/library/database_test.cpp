#include "library/database.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <Poco/SHA2Engine.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/eventually.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string bytes(std::size_t size, char seed) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        content[i] = static_cast<char>(seed + i * 7);
    }
    return content;
}

std::vector<uint8_t> sha256(const std::string& content) {
    Poco::SHA2Engine engine(Poco::SHA2Engine::SHA_256);
    engine.update(content);
    const auto& digest = engine.digest();
    return {digest.begin(), digest.end()};
}

Image smallImage(uint8_t shade) {
    Image image;
    image.width = 4;
    image.height = 2;
    image.rgba.assign(4 * 2 * 4, shade);
    return image;
}

class DatabaseTest : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = test::scratchFolder("library");
        store_ = (folder_ / "Database.sqlite").string();
    }
    std::unique_ptr<Database> open() {
        return std::make_unique<Database>(store_, [this](const std::string& name) {
            std::lock_guard guard(lock_);
            notifications_.push_back(name);
        });
    }
    std::vector<std::string> notifications() {
        std::lock_guard guard(lock_);
        return notifications_;
    }
    fs::path folder_;
    std::string store_;
    std::mutex lock_;
    std::vector<std::string> notifications_;
};

TEST_F(DatabaseTest, ALookupCreatesTheRecordOnceAndItSurvivesReopening) {
    const fs::path movie = folder_ / "Movie.mkv";
    writeFile(movie, bytes(10000, 1));
    int64_t id = 0;
    {
        auto db = open();
        MediaFile file = db->mediaFileWithFilename(movie.string());
        EXPECT_EQ(file.position, 0);
        EXPECT_EQ(file.duration, 0);
        EXPECT_FALSE(file.title);
        id = file.objectID;
        EXPECT_EQ(db->mediaFileWithFilename(movie.string()).objectID, id);
        file.title = "A title";
        file.mediaType = MediaTypeVideo;
        file.position = 0.25;
        file.duration = 93.5;
        file.previewImage = smallImage(200);
        file.albumTrackNumber = 7;
        file.audioDelay = -0.25;
        file.subtitleDelay = 1.5;
        file.tracksChosen = true;
        db->updateMediaFile(file);
    }
    auto db = open();
    const MediaFile file = db->mediaFileWithFilename(movie.string());
    EXPECT_EQ(file.objectID, id);
    EXPECT_EQ(file.title, "A title");
    EXPECT_EQ(file.mediaType, MediaTypeVideo);
    EXPECT_EQ(file.position, 0.25);
    EXPECT_EQ(file.duration, 93.5);
    EXPECT_EQ(file.albumTrackNumber, 7);
    EXPECT_EQ(file.audioDelay, -0.25);
    EXPECT_EQ(file.subtitleDelay, 1.5);
    EXPECT_TRUE(file.tracksChosen);
    ASSERT_TRUE(file.previewImage);
    EXPECT_EQ(*file.previewImage, smallImage(200));
    EXPECT_FALSE(file.defaultPreviewImage);
}

TEST_F(DatabaseTest, AReplacedFileStartsAfreshOnlyWithTheCheck) {
    const fs::path movie = folder_ / "Movie.mkv";
    writeFile(movie, bytes(10000, 1));
    auto db = open();
    MediaFile file = db->mediaFileWithFilename(movie.string());
    file.position = 0.5;
    db->updateMediaFile(file);
    writeFile(movie, bytes(10000, 2));  // same name and size, other content
    EXPECT_EQ(db->mediaFileWithFilename(movie.string(), false).position, 0.5);
    const MediaFile fresh = db->mediaFileWithFilename(movie.string(), true);
    EXPECT_EQ(fresh.position, 0);
    EXPECT_NE(fresh.objectID, file.objectID);
    // URLs have no fingerprint; without the check they keep their record.
    const auto url = db->mediaFileWithFilename("upnp://server/item/1", false);
    EXPECT_EQ(db->mediaFileWithFilename("upnp://server/item/1", false).objectID, url.objectID);
}

TEST_F(DatabaseTest, Fingerprints) {
    EXPECT_FALSE(Database::fileFingerprint((folder_ / "missing").string()));
    writeFile(folder_ / "empty", "");
    EXPECT_FALSE(Database::fileFingerprint((folder_ / "empty").string()));

    const std::string small = bytes(4095, 3);
    writeFile(folder_ / "small", small);
    EXPECT_EQ(Database::fileFingerprint((folder_ / "small").string()), sha256(small));

    const std::string large = bytes(4096, 4);
    writeFile(folder_ / "large", large);
    std::string samples;
    for (const std::size_t offset : {0u, 819u, 1638u, 2457u}) {
        samples += large.substr(offset, 1024);
    }
    EXPECT_EQ(Database::fileFingerprint((folder_ / "large").string()), sha256(samples));
}

TEST_F(DatabaseTest, AnEmptyFileIsRecreatedAtEveryCheckedLookup) {
    writeFile(folder_ / "empty.mp3", "");
    auto db = open();
    const auto first = db->mediaFileWithFilename((folder_ / "empty.mp3").string());
    EXPECT_NE(db->mediaFileWithFilename((folder_ / "empty.mp3").string()).objectID, first.objectID);
}

// SQLite counts the transactions that changed the file in its header.
uint32_t fileChangeCounter(const std::string& store) {
    std::ifstream in(store, std::ios::binary);
    unsigned char header[28] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    return uint32_t{header[24]} << 24 | uint32_t{header[25]} << 16 | uint32_t{header[26]} << 8 |
           header[27];
}

TEST_F(DatabaseTest, AFoldersRecordsAreMadeInOneWrite) {
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        paths.push_back((folder_ / "Folder" / ("song" + std::to_string(i) + ".mp3")).string());
        writeFile(paths.back(), bytes(5000, static_cast<char>(i)));
    }
    auto db = open();
    // A record that exists keeps what it holds; a replaced file starts afresh.
    MediaFile kept = db->mediaFileWithFilename(paths[3]);
    kept.position = 0.75;
    db->updateMediaFile(kept);
    const MediaFile replaced = db->mediaFileWithFilename(paths[5]);
    writeFile(paths[5], bytes(5000, 100));
    db->hasPassword();  // the writes above are done
    const uint32_t before = fileChangeCounter(store_);

    const auto files = db->mediaFilesWithFilenames(paths);
    EXPECT_EQ(fileChangeCounter(store_), before + 1);
    ASSERT_EQ(files.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(files[i].filename, paths[i]);
        // The same records single lookups find.
        EXPECT_EQ(db->mediaFileWithFilename(paths[i]).objectID, files[i].objectID) << i;
    }
    EXPECT_EQ(files[3].objectID, kept.objectID);
    EXPECT_EQ(files[3].position, 0.75);
    EXPECT_NE(files[5].objectID, replaced.objectID);
    // Found again, they are not written again.
    const uint32_t after = fileChangeCounter(store_);
    db->mediaFilesWithFilenames(paths);
    EXPECT_EQ(fileChangeCounter(store_), after);
}

TEST_F(DatabaseTest, FolderRemovalAndMoveKeepToTheFolder) {
    auto db = open();
    const std::vector<std::string> keys = {"/A/B/x.avi",    "/A/B/C/y.mp3",  "/A/BC/z.avi",
                                           "/A/B",          "/A/a%b/in.mp3", "/A/aXYZb/out.mp3",
                                           "/A/it's/q.mp3", "/A/it_s/r.mp3"};
    std::map<std::string, int64_t> ids;
    for (const auto& key : keys) {
        ids[key] = db->mediaFileWithFilename(key, false).objectID;
    }
    db->addPasswordFolder("/A/B");
    db->addPasswordFolder("/A/BC");

    db->moveDirectory("/A/B", "/A/D");
    EXPECT_EQ(db->mediaFileWithFilename("/A/D/x.avi", false).objectID, ids["/A/B/x.avi"]);
    EXPECT_EQ(db->mediaFileWithFilename("/A/D/C/y.mp3", false).objectID, ids["/A/B/C/y.mp3"]);
    EXPECT_EQ(db->mediaFileWithFilename("/A/BC/z.avi", false).objectID, ids["/A/BC/z.avi"]);
    EXPECT_TRUE(db->isPasswordFolder("/A/D"));
    EXPECT_FALSE(db->isPasswordFolder("/A/B"));
    EXPECT_TRUE(db->isPasswordFolder("/A/BC"));

    db->removeDirectory("/A/D");
    EXPECT_NE(db->mediaFileWithFilename("/A/D/x.avi", false).objectID, ids["/A/B/x.avi"]);
    EXPECT_EQ(db->mediaFileWithFilename("/A/BC/z.avi", false).objectID, ids["/A/BC/z.avi"]);
    EXPECT_FALSE(db->isPasswordFolder("/A/D"));
    EXPECT_TRUE(db->isPasswordFolder("/A/BC"));

    // Wildcards and quotes in a folder name mean themselves.
    db->removeDirectory("/A/a%b");
    db->removeDirectory("/A/it's");
    EXPECT_NE(db->mediaFileWithFilename("/A/a%b/in.mp3", false).objectID, ids["/A/a%b/in.mp3"]);
    EXPECT_EQ(db->mediaFileWithFilename("/A/aXYZb/out.mp3", false).objectID,
              ids["/A/aXYZb/out.mp3"]);
    EXPECT_EQ(db->mediaFileWithFilename("/A/it_s/r.mp3", false).objectID, ids["/A/it_s/r.mp3"]);

    db->moveItem("/A/BC/z.avi", "/A/BC/renamed.avi");
    EXPECT_EQ(db->mediaFileWithFilename("/A/BC/renamed.avi", false).objectID, ids["/A/BC/z.avi"]);
    db->removeMediaFileWithFilename("/A/BC/renamed.avi");
    EXPECT_NE(db->mediaFileWithFilename("/A/BC/renamed.avi", false).objectID, ids["/A/BC/z.avi"]);
    db->removePasswordFolder("/A/BC");
    EXPECT_FALSE(db->isPasswordFolder("/A/BC"));
}

TEST_F(DatabaseTest, Password) {
    auto db = open();
    EXPECT_FALSE(db->hasPassword());
    EXPECT_FALSE(db->checkPassword(""));
    EXPECT_FALSE(db->checkPassword("1234"));
    db->setPassword("1234");
    EXPECT_TRUE(db->hasPassword());
    EXPECT_TRUE(db->checkPassword("1234"));
    EXPECT_FALSE(db->checkPassword("1235"));
    // Only the digest is stored, never the password.
    db.reset();
    std::ifstream file(store_, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(file)), {});
    const auto digest = Database::passwordDigest("1234");
    EXPECT_NE(content.find(std::string(digest.begin(), digest.end())), std::string::npos);
    EXPECT_EQ(content.find("1234"), std::string::npos);
}

TEST_F(DatabaseTest, ClearingResumePointsRestoresVideoPreviewsAndNotifies) {
    auto db = open();
    MediaFile video = db->mediaFileWithFilename("/v.mkv", false);
    video.mediaType = MediaTypeVideo;
    video.position = 0.7;
    video.previewImage = smallImage(10);
    video.defaultPreviewImage = smallImage(20);
    db->updateMediaFile(video);
    MediaFile audio = db->mediaFileWithFilename("/a.mp3", false);
    audio.mediaType = MediaTypeAudio;
    audio.position = 0.3;
    audio.previewImage = smallImage(30);
    audio.defaultPreviewImage = smallImage(40);
    db->updateMediaFile(audio);
    db->clearResumePoints();
    video = db->mediaFileWithFilename("/v.mkv", false);
    audio = db->mediaFileWithFilename("/a.mp3", false);
    EXPECT_EQ(video.position, 0);
    EXPECT_EQ(audio.position, 0);
    EXPECT_EQ(*video.previewImage, smallImage(20));
    EXPECT_EQ(*audio.previewImage, smallImage(30));
    EXPECT_EQ(notifications(), (std::vector<std::string>{"RefreshMediaFilesNotification"}));
}

TEST_F(DatabaseTest, ACorruptStoreIsReplacedByAnEmptyOne) {
    writeFile(store_, "this is not a database, just some text that fills a page or so");
    testing::internal::CaptureStderr();
    auto db = open();
    EXPECT_FALSE(db->hasPassword());
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written.rfind("unable to add persistent store: ", 0), 0u) << written;
    const auto file = db->mediaFileWithFilename("/x.mp3", false);
    EXPECT_GT(file.objectID, 0);
}

// Another process holding the store for a moment is waited for: the store is neither taken for
// a damaged one and replaced, nor is a write lost.
TEST_F(DatabaseTest, AStoreHeldByAnotherProcessIsWaitedFor) {
    {
        auto db = open();
        db->setPassword("1234");
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    testing::internal::CaptureStderr();
    std::thread release([&] {
        // Held a while, so that opening runs into the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    auto db = open();
    EXPECT_TRUE(db->checkPassword("1234"));
    release.join();
    sqlite3_close(other);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(DatabaseTest, AnOlderStoreIsUpgraded) {
    // A store as the first version wrote it: the tables, no indexes, one record.
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(store_.c_str(), &raw), SQLITE_OK);
        const char* version1 =
            "CREATE TABLE MediaFile (id INTEGER PRIMARY KEY AUTOINCREMENT, filename TEXT NOT NULL, "
            "title TEXT,"
            " mediaType INTEGER NOT NULL DEFAULT 0, previewImage BLOB, defaultPreviewImage BLOB,"
            " artist TEXT, album TEXT, albumTrackNumber INTEGER NOT NULL DEFAULT 0,"
            " albumTrackCount INTEGER NOT NULL DEFAULT 0, audioCodec TEXT, videoCodec TEXT,"
            " fullscreen INTEGER NOT NULL DEFAULT 0, width INTEGER NOT NULL DEFAULT 0,"
            " height INTEGER NOT NULL DEFAULT 0, audioTrack INTEGER NOT NULL DEFAULT 0,"
            " subtitleStream INTEGER NOT NULL DEFAULT 0, position REAL NOT NULL DEFAULT 0,"
            " duration REAL NOT NULL DEFAULT 0, fileHash BLOB);"
            "CREATE TABLE Settings (id INTEGER PRIMARY KEY, password BLOB);"
            "CREATE TABLE PasswordFolder (id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT "
            "NULL);"
            "INSERT INTO Settings (password) VALUES (NULL);"
            "INSERT INTO MediaFile (filename, title, position) VALUES ('/old.mkv', 'Old', 0.4);"
            "PRAGMA user_version = 1;";
        ASSERT_EQ(sqlite3_exec(raw, version1, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    {
        auto db = open();
        const auto file = db->mediaFileWithFilename("/old.mkv", false);
        EXPECT_EQ(file.title, "Old");
        EXPECT_EQ(file.position, 0.4);
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(store_.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(raw, "PRAGMA user_version", -1, &query, nullptr);
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(query, 0), Database::kSchemaVersion);
    sqlite3_finalize(query);
    sqlite3_prepare_v2(raw, "SELECT count(*) FROM sqlite_master WHERE type = 'index'", -1, &query,
                       nullptr);
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(query, 0), 2);
    sqlite3_finalize(query);
    sqlite3_close(raw);
}

TEST_F(DatabaseTest, QueriesSeeEarlierChangesFromAnyThread) {
    auto db = open();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&db, t] {
            for (int i = 0; i < 50; ++i) {
                const std::string key = "/t" + std::to_string(t) + "/" + std::to_string(i);
                MediaFile file = db->mediaFileWithFilename(key, false);
                file.position = i / 100.0;
                db->updateMediaFile(file);
                EXPECT_EQ(db->mediaFileWithFilename(key, false).position, i / 100.0);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
}

}  // namespace
}  // namespace lorvane
