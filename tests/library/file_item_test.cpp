// Row order, row texts and the file operations of the folder lists, without a display.
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "library/database.h"
#include "library/file_item.h"
#include "library/file_item_text.h"
#include "library/file_operations.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

// Fills only the fields that ordering looks at; the "/d/" path is made up and nothing is created
// on disk.
FileItem item(const std::string& name, bool isDir) {
    FileItem result;
    result.filename = name;
    result.path = "/d/" + name;
    result.isDir = isDir;
    return result;
}

// Takes the rows by value, so the caller's list keeps its order. std::sort is not stable, so test
// rows must not tie under fileItemLess or their order would be arbitrary.
std::vector<std::string> sortedNames(std::vector<FileItem> items) {
    std::sort(items.begin(), items.end(), fileItemLess);
    std::vector<std::string> names;
    for (const FileItem& entry : items) {
        names.push_back(entry.filename);
    }
    return names;
}

TEST(FileItemOrderTest, FoldersFirstThenNaturalOrder) {
    // Letter case must not count: by plain bytes "B.avi" (0x42) would come before "a.mp3" (0x61).
    EXPECT_EQ(
        sortedNames({item("a.mp3", false), item("b", true), item("B.avi", false), item("A", true)}),
        (std::vector<std::string>{"A", "b", "a.mp3", "B.avi"}));
    // Numbers by value, accents beside their letters, bytes that are not UTF-8 last.
    EXPECT_EQ(
        sortedNames({item("\xc3\xa9t\xc3\xa9.mkv", false), item("zebra.mkv", false),
                     item("9.mkv", false), item("10.mkv", false), item("\xff.bin", false),
                     item("Zed.mkv", false), item("Episode 12.mkv", false),
                     item("Episode 2.mkv", false)}),
        (std::vector<std::string>{"9.mkv", "10.mkv", "Episode 2.mkv", "Episode 12.mkv",
                                  "\xc3\xa9t\xc3\xa9.mkv", "zebra.mkv", "Zed.mkv", "\xff.bin"}));
}

TEST(FileItemTextTest, Sizes) {
    // A unit is left only above 1024 of it: 1024 bytes stay "1024 b", while 1025 / 1024 = 1.001
    // becomes "1 Kb" with its zero decimal dropped. 2.25 Gb shows as "2.2", and 3000 Gb finds no
    // larger unit. The ull suffix keeps the last product out of 32-bit overflow.
    const std::vector<std::pair<uint64_t, std::string>> cases = {
        {0, "0 b"},
        {1024, "1024 b"},
        {1025, "1 Kb"},
        {1536, "1.5 Kb"},
        {2048, "2 Kb"},
        {1024 * 1024, "1024 Kb"},
        {10ull * 1024 * 1024 + 50, "10 Mb"},
        {static_cast<uint64_t>(2.25 * 1024 * 1024 * 1024), "2.2 Gb"},
        {3000ull * 1024 * 1024 * 1024, "3000 Gb"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(sizeText(bytes), text) << bytes;
    }
}

TEST(FileItemTextTest, DetailsAndPositions) {
    MediaFile video;
    video.mediaType = MediaTypeVideo;
    video.width = 1280;
    video.height = 720;
    video.videoCodec = "h264";
    video.audioCodec = "aac";
    video.duration = 5400;
    // A fraction of the duration, not seconds: 0.5 * 5400 = 2700 s, shown as 00:45:00 of 01:30:00.
    video.position = 0.5;
    MediaFile audio;
    audio.mediaType = MediaTypeAudio;
    audio.artist = "Artist";
    audio.album = "Album";
    audio.duration = 5400;
    audio.position = 0.5;
    MediaFile codecsOnly = video;
    // The height stays 720, so a zero width alone is enough to drop the picture size.
    codecsOnly.width = 0;
    MediaFile sizeOnly = video;
    // With one codec missing the whole pair goes, rather than leaving "h264/".
    sizeOnly.audioCodec.reset();
    MediaFile artistOnly = audio;
    // An artist without an album likewise gives no details at all.
    artistOnly.album.reset();

    struct Case {
        // A reference, so the files above must outlive the table and must not change before the
        // loop has run.
        const MediaFile& file;
        // Matters for audio here: false shows the duration alone, true puts the position before
        // it. The video rows show both with false.
        bool remember;
        std::string details;
        std::string position;
    };
    const Case cases[] = {
        {video, false, "1280x720, h264/aac", "00:45:00/01:30:00"},
        {codecsOnly, false, "h264/aac", "00:45:00/01:30:00"},
        {sizeOnly, false, "1280x720", "00:45:00/01:30:00"},
        {audio, false, "Artist - Album", "01:30:00"},
        {audio, true, "Artist - Album", "00:45:00/01:30:00"},
        {artistOnly, false, "", "01:30:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detailsText(c.file), c.details);
        EXPECT_EQ(positionText(c.file, c.remember), c.position);
    }

    // Copied before audio.duration is cleared below. Rounding has to come before the split into
    // hours, minutes and seconds, or 3599.6 would give 00:59:60.
    MediaFile rounding = audio;
    rounding.duration = 3599.6;  // 59:59.6 rounds up into the next hour
    EXPECT_EQ(positionText(rounding, false), "01:00:00");
    // The media type is left at its default, and that alone empties the text although a duration
    // is known.
    MediaFile unknown;
    unknown.duration = 10;
    EXPECT_EQ(positionText(unknown, false), "");
    audio.duration = 0;
    EXPECT_EQ(positionText(audio, true), "");
    EXPECT_EQ(rowName("Radio.stream"), "Radio");
    EXPECT_EQ(rowName("movie.avi"), "movie.avi");
}

TEST(FileOperationsTest, NamesAndExtensions) {
    // A name must be one path component, so a slash, an empty string and the two dot entries are
    // refused.
    for (const char* bad : {"", ".", "..", "a/b", "/"}) {
        EXPECT_FALSE(isValidItemName(bad)) << bad;
    }
    // Leading dots are fine, "..." is an ordinary name, and bytes that are not UTF-8 are accepted.
    for (const char* good : {"film", ".hidden", "...", "\xff"}) {
        EXPECT_TRUE(isValidItemName(good)) << good;
    }
    const std::vector<std::tuple<std::string, std::string, std::string>> renames = {
        // old name, prefilled text, new name for the text "film"
        {"movie.avi", "movie", "film.avi"}, {"archive.tar.gz", "archive.tar", "film.gz"},
        {"README", "README", "film"},       {"trailing.", "trailing", "film"},
        {".hidden", ".hidden", "film"},
    };
    // The last dot starts the extension, except at the very start of the name. A dot with nothing
    // after it is cut from the prefilled text and not put back.
    for (const auto& [old, prefill, renamed] : renames) {
        EXPECT_EQ(nameWithoutExtension(old), prefill) << old;
        EXPECT_EQ(renamedFileName(old, "film"), renamed) << old;
    }
}

TEST(FileOperationsTest, RenameNeverReplaces) {
    const auto folder = test::scratchFolder("rename");
    const std::string a = folder / "a.txt";
    const std::string b = folder / "b.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // move.
    std::ofstream(a) << "first";
    std::ofstream(b) << "second";
    // The result is an errno value, 0 for success. A plain POSIX rename would silently replace b.
    EXPECT_EQ(moveWithoutReplacing(a, b), EEXIST);
    std::ifstream kept(b);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "second");
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_EQ(moveWithoutReplacing(a, folder / "c.txt"), 0);
    EXPECT_FALSE(std::filesystem::exists(a));

    EXPECT_EQ(createFolder(folder / "sub"), 0);
    EXPECT_EQ(createFolder(folder / "sub"), EEXIST);
    EXPECT_NE(createFolder(folder / "missing" / "sub"), 0);  // no intermediate folders
    // Makes the folder non-empty, so removeItem has to delete the contents too; rmdir alone would
    // fail.
    std::ofstream(folder / "sub" / "inner.txt") << "x";
    EXPECT_EQ(removeItem(folder / "sub"), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "sub"));
}

TEST(FileOperationsTest, BytesAndSpecialFiles) {
    const auto folder = test::scratchFolder("bytes");
    const std::string odd = "\xff\xfe name.bin";
    std::ofstream(folder / odd) << "x";
    // A pipe must be recognised without opening it: opening one to read blocks until a writer
    // comes.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    std::vector<std::string> names = listFolder(folder);
    // Sorted because folder listings come in no fixed order. std::string compares bytes as
    // unsigned, so "pipe" comes before 0xff.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"pipe", odd}));
    EXPECT_TRUE(isRegularFile(folder / odd));
    EXPECT_FALSE(isRegularFile(folder / "pipe"));
    EXPECT_FALSE(isRegularFile(folder));
    EXPECT_TRUE(isDirectory(folder));
    const FileItem entry = fileItemAtPath(folder, odd);
    EXPECT_FALSE(entry.isDir);
    EXPECT_EQ(entry.size, 1u);
    EXPECT_EQ(moveWithoutReplacing(folder / odd, folder / "\xfe.bin"), 0);
    EXPECT_EQ(removeItem(folder / "\xfe.bin"), 0);
    EXPECT_TRUE(listFolder(folder / "missing").empty());
}

TEST(FileOperationsTest, LockedFolderOnTheWayDown) {
    const auto folder = test::scratchFolder("locks");
    Database database((folder / "Database.sqlite").string());
    // The test never creates this folder; the answers come from path strings and the database
    // entries.
    const std::string documents = folder / "Documents";
    EXPECT_EQ(lockedFolderOnPath(database, documents, documents + "/A/B/C"), "");
    database.addPasswordFolder(documents + "/A");
    EXPECT_EQ(lockedFolderOnPath(database, documents, documents + "/A/B/C"), documents + "/A");
    // "/AB" begins with the characters of "/A" but is another folder, so whole components must be
    // compared.
    EXPECT_EQ(lockedFolderOnPath(database, documents, documents + "/AB"), "");
    EXPECT_EQ(lockedFolderOnPath(database, documents, "/elsewhere/A"), "");
    // The starting folder itself counts as being on the path, not only the folders below it.
    database.addPasswordFolder(documents);
    EXPECT_EQ(lockedFolderOnPath(database, documents, documents + "/X"), documents);
}

}  // namespace
}  // namespace lorvane
