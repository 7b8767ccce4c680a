// What a chosen item plays: the folder's files of its type, or the audio files that a CUE sheet
// or an M3U list names, looked up in a real store over media made by the tests.
#include "app/play_request.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/preferences.h"
#include "library/database.h"
#include "library/media_analysis.h"
#include "platform/defaults.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// Initialised before main runs, so the configuration folder is redirected before any test touches
// the preferences. Otherwise the values set below could end up in the user's own settings. The
// process id keeps test programs running side by side apart, and the constant's value itself
// carries no meaning.
const bool kPrivateConfig = [] {
    const auto folder =
        fs::temp_directory_path() / ("lorvane-play-request-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    return true;
}();

// Provides a media folder, a real database and the lookup that connects them, which the tests pass
// to playRequestForItem.
class PlayRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = test::scratchFolder("folder");
        // The database sits beside the media folder, not inside it, so that the folder holds only
        // what a test puts there.
        database = std::make_shared<Database>((folder.parent_path() / "Database.sqlite").string());
        // Answers from the database first, and analyses a file only if its type is still unknown
        // and it exists, storing the result for the next call. A missing path still gives a
        // record, never a null pointer. Each call makes a new object, so two lookups of one path
        // are equal in content but not as pointers.
        lookup = [this](const std::string& path) {
            auto file = std::make_shared<MediaFile>(database->mediaFileWithFilename(path));
            std::error_code error;
            // The overload with an error code returns false for a path it cannot examine, where
            // the other one would throw.
            if (file->mediaType == MediaTypeUnknown && fs::is_regular_file(path, error)) {
                analyzeMediaFile(path, *file);
                database->updateMediaFile(*file);
            }
            return file;
        };
    }

    // The name may contain folders, which are created as needed. Returns the full path, ready for
    // the lookup or for use as an absolute playlist entry.
    std::string add(const std::string& name, const std::string& media) {
        const auto path = folder / name;
        fs::create_directories(path.parent_path());
        fs::copy_file(test::mediaPath(media), path);
        return path.string();
    }
    // Unlike add(), this creates no folders, so a name with a folder in it needs that folder to
    // exist already.
    std::string write(const std::string& name, const std::string& bytes) {
        const auto path = folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Reduces the files to their names in playing order, so expectations need not spell out the
    // scratch folder.
    static std::vector<std::string> names(const std::vector<std::shared_ptr<MediaFile>>& files) {
        std::vector<std::string> result;
        for (const auto& file : files) {
            result.push_back(fs::path(file->filename).filename().string());
        }
        return result;
    }

    fs::path folder;
    std::shared_ptr<Database> database;
    RecordLookup lookup;
};

TEST_F(PlayRequestTest, M3uListsPlayTheAudioTheyNameInTheirCharacterSet) {
    // Russian names in windows-1251, lines ended by CR LF.
    const std::string first =
        "\xca\xe8\xed\xee - \xc3\xf0\xf3\xef\xef\xe0 \xea\xf0\xee\xe2\xe8.mp3";
    const std::string second =
        "\xc7\xe2\xe5\xe7\xe4\xe0 \xef\xee \xe8\xec\xe5\xed\xe8 \xd1\xee\xeb\xed\xf6\xe5.mp3";
    const std::string third = "\xcf\xe0\xf7\xea\xe0 \xf1\xe8\xe3\xe0\xf0\xe5\xf2.mp3";
    // The files on disk have UTF-8 names while the list holds the same names in windows-1251, so
    // they are found only if the entries are converted first.
    const std::string firstUtf8 = "Кино - Группа крови.mp3";
    const std::string secondUtf8 = "Звезда по имени Солнце.mp3";
    add(firstUtf8, "tagged.mp3");
    add(secondUtf8, "tagged.mp3");
    add("movie.mkv", "audio_video.mkv");
    // The third names a file that is not there.
    const auto list = write("list.m3u", "#EXTM3U\r\n#EXTINF:245,Song\r\n" + first + "\r\n\r\n" +
                                            third + "\r\nmovie.mkv\r\n" + second + "\r\n");
    auto item = lookup(list);
    ASSERT_EQ(item->mediaType, MediaTypePlaylist);
    const auto request = playRequestForItem(item, {item}, lookup);
    ASSERT_TRUE(request);
    EXPECT_EQ(names(request->files), (std::vector<std::string>{firstUtf8, secondUtf8}));
    // Compares pointers: the current item has to be the very object in the list, not another
    // record of the same file.
    EXPECT_EQ(request->current, request->files.front());

    // Only video or missing files: nothing opens.
    const auto videoOnly = write("video.m3u8", "movie.mkv\nmissing.mp3\n");
    // With nothing left after video and missing entries are dropped, there is no request at all,
    // rather than one with an empty list.
    EXPECT_FALSE(playRequestForItem(lookup(videoOnly), {}, lookup));
}

TEST_F(PlayRequestTest, M3uEntriesAboveTheListOrAbsoluteAllPlayAndMissingOnesAreNamed) {
    const auto first = add("album/first.m4a", "audio_only.m4a");
    const auto second = add("album/second.mp3", "tagged.mp3");
    const auto third = add("lists/third.m4a", "audio_only.m4a");
    // The entry ./sub/../third.m4a passes through this folder, which must exist if the file system
    // is to resolve the path.
    fs::create_directories(folder / "lists" / "sub");
    // Five entries, four of them playable: a relative one going up, an absolute one, and third.m4a
    // in two spellings. Both spellings play, since repeated songs are kept. The folder lists/
    // exists because third.m4a was added to it above.
    const auto list = write("lists/mix.m3u", "../album/first.m4a\n" + second +
                                                 "\n./sub/../third.m4a\n../album/gone.mp3\n"
                                                 "third.m4a\n");
    auto item = lookup(list);
    ASSERT_EQ(item->mediaType, MediaTypePlaylist);
    std::vector<std::string> missing;
    const auto request = playRequestForItem(item, {item}, lookup, &missing);
    ASSERT_TRUE(request);
    EXPECT_EQ(names(request->files),
              (std::vector<std::string>{"first.m4a", "second.mp3", "third.m4a", "third.m4a"}));
    // The stored name equals the plain path, without the "../" of the entry, so it matches the
    // record made for the same file by any other route.
    EXPECT_EQ(request->files.front()->filename, first);
    EXPECT_EQ(request->files[2]->filename, third);
    // A missing entry is reported as the list spells it, not as a resolved path.
    EXPECT_EQ(missing, (std::vector<std::string>{"../album/gone.mp3"}));
}

TEST_F(PlayRequestTest, CueSheetsFindTheirFilesByNameWithoutExtension) {
    add("Album.m4a", "audio_only.m4a");
    add("Album.mkv", "audio_video.mkv");  // a video of the same name never plays for it
    add("Bonus.mp3", "tagged.mp3");
    // Written elsewhere: a folder before the name, with either slash, and other extensions.
    const auto sheet =
        write("Album.cue",
              "FILE \"C:\\Rips\\Album.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
              "FILE \"other/Bonus.flac\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
              "FILE \"Gone.wav\" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n");
    auto item = lookup(sheet);
    ASSERT_EQ(item->mediaType, MediaTypePlaylist);
    const auto request = playRequestForItem(item, {item}, lookup);
    ASSERT_TRUE(request);
    EXPECT_EQ(names(request->files), (std::vector<std::string>{"Album.m4a", "Bonus.mp3"}));
}

TEST_F(PlayRequestTest, SongsRepeatAndShuffleAsPreferredOtherItemsNever) {
    // Both preferences are switched away from what the film is expected to get below, so that
    // ignoring them can be told from applying them.
    Defaults::setInteger(kRepeatModePreference, 1);
    Defaults::setBoolean(kRandomShufflePreference, true);
    const auto song = lookup(add("a.m4a", "audio_only.m4a"));
    const auto other = lookup(add("b.m4a", "audio_only.m4a"));
    const auto movie = lookup(add("c.mkv", "audio_video.mkv"));

    // The chosen song is second in the list, which shows that the current item is the one asked
    // for and not simply the first.
    const auto songs = playRequestForItem(other, {song, other}, lookup);
    ASSERT_TRUE(songs);
    EXPECT_EQ(songs->current, other);
    EXPECT_EQ(songs->files.size(), 2u);
    EXPECT_EQ(songs->repeatMode, 1);
    EXPECT_TRUE(songs->randomShuffle);

    // The same preferences are still set, yet a film gets repeat mode 0 and no shuffle.
    const auto movies = playRequestForItem(movie, {movie}, lookup);
    ASSERT_TRUE(movies);
    EXPECT_EQ(movies->repeatMode, 0);
    EXPECT_FALSE(movies->randomShuffle);
}

}  // namespace
}  // namespace lorvane
