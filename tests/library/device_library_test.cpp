// The device library over Music and Videos folders of real media.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "device_library_fixture.h"
#include "library/device_library.h"
#include "library/device_library_index.h"
#include "library/thumbnail.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace lorvane {
namespace {

// Keeps the titles in listing order, so comparing the result with a whole vector checks the order
// as well as the content.
std::vector<std::string> titles(const std::vector<DeviceLibrary::Item>& items) {
    std::vector<std::string> result;
    for (const auto& item : items) {
        result.push_back(item.title);
    }
    return result;
}

TEST(DeviceLibraryTest, AlbumsGatherSongsByTagAcrossFoldersElseByFolder) {
    // The two tagged songs lie in "Blue" and "Elsewhere"; the untagged one in "Loose".
    const test::DeviceLibraryFolders folders("library-albums");
    const DeviceLibrary library(folders.music(), folders.videos(),
                                std::make_shared<DeviceLibraryIndex>(folders.index()));
    const auto albums = library.albums();
    // Two albums from three folders: the shared album tag joins "Blue" and "Elsewhere", so no
    // album is named after either folder.
    ASSERT_EQ(albums.size(), 2u);
    EXPECT_EQ(albums[0].title, "Blue Album");
    EXPECT_EQ(titles(albums[0].items), (std::vector<std::string>{"First Song", "Second Song"}));
    EXPECT_EQ(albums[1].title, "Loose");
    // Without tags both names come from the path: the album takes the folder's name and the song
    // its file name without the extension.
    EXPECT_EQ(titles(albums[1].items), std::vector<std::string>{"untagged song"});

    const auto movies = library.movies();
    // A single movie also shows that readme.md, which lies directly in the Videos folder, is not
    // listed.
    ASSERT_EQ(movies.size(), 1u);
    EXPECT_EQ(movies[0].title, "Library Movie");
    EXPECT_EQ(movies[0].path, folders.videos() + "/Holidays/movie.mp4");
}

// What a listing learnt is kept: a later listing trusts it while the file keeps its size and
// modification time, and reads the file again once either changes.
TEST(DeviceLibraryTest, ALaterListingReadsOnlyTheFilesThatChanged) {
    namespace fs = std::filesystem;
    const test::DeviceLibraryFolders folders("library-tag-cache");
    const std::string song = folders.music() + "/Blue/01 first.mp3";
    const std::string movie = folders.videos() + "/Holidays/movie.mp4";
    {
        // The block destroys this library and its index object before the files change, so the
        // later listing can only know the tags from the index file.
        const DeviceLibrary first(folders.music(), folders.videos(),
                                  std::make_shared<DeviceLibraryIndex>(folders.index()));
        // These calls are needed even apart from their checks: listing is what puts the tags into
        // the index.
        ASSERT_EQ(first.albums().front().items.front().title, "First Song");
        ASSERT_EQ(first.movies().front().title, "Library Movie");
    }
    // Same size and time, other bytes: only the kept tags can still name them.
    const auto overwriteKeepingTime = [](const std::string& path) {
        // Time and size are read before the stream opens, because truncating sets the size to 0
        // and changes the time.
        const auto time = fs::last_write_time(path);
        const auto size = fs::file_size(path);
        // The stream is a temporary, so it is flushed and closed at the end of this statement.
        // Were it still open on the next line, its late write would move the modification time
        // again.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(size, 'x');
        fs::last_write_time(path, time);
    };
    overwriteKeepingTime(song);
    overwriteKeepingTime(movie);
    const DeviceLibrary second(folders.music(), folders.videos(),
                               std::make_shared<DeviceLibraryIndex>(folders.index()));
    // The song file now holds only x characters, so the album name can come from nowhere but the
    // index.
    EXPECT_EQ(second.albums().front().title, "Blue Album");
    EXPECT_EQ(second.movies().front().title, "Library Movie");

    // A new time: the file is read again (no tags now, so the file's name).
    fs::last_write_time(song, fs::last_write_time(song) + std::chrono::seconds(5));
    fs::last_write_time(movie, fs::last_write_time(movie) + std::chrono::seconds(5));
    std::vector<std::string> songs;
    // With its tags gone the song no longer belongs to "Blue Album", so it is looked for in all
    // albums rather than at a fixed place.
    for (const auto& album : second.albums()) {
        for (const auto& item : titles(album.items)) {
            songs.push_back(item);
        }
    }
    EXPECT_NE(std::find(songs.begin(), songs.end(), "01 first"), songs.end());
    // The same library object lists again here, so the file's time is compared at each listing and
    // not just once per object.
    EXPECT_EQ(second.movies().front().title, "movie");
}

// Numbered names as series and podcasts have them: by their numbers, not their characters.
TEST(DeviceLibraryTest, SongsAlbumsAndMoviesInNaturalOrder) {
    namespace fs = std::filesystem;
    const fs::path root = test::scratchFolder("library-natural");
    for (const char* album : {"Vol 10", "Vol 2"}) {
        fs::create_directories(root / "Music" / album);
        // Plain string order would give 1, 10, 12, 2. Each file is a copy of the same song, so the
        // differing titles can only come from the file names.
        for (const char* number : {"10", "1", "2", "12"}) {
            fs::copy_file(test::mediaPath("numbered_song.mp3"),
                          root / "Music" / album / (std::string("Episode ") + number + ".mp3"));
        }
    }
    fs::create_directories(root / "Videos");
    for (const char* number : {"9", "10", "1"}) {
        fs::copy_file(test::mediaPath("numbered_episode.mkv"),
                      root / "Videos" / (std::string("Episode ") + number + ".mkv"));
    }
    const DeviceLibrary library(
        (root / "Music").string(), (root / "Videos").string(),
        std::make_shared<DeviceLibraryIndex>((root / "DeviceLibrary.sqlite").string()));
    const auto albums = library.albums();
    ASSERT_EQ(albums.size(), 2u);
    // Compared by characters "Vol 10" would come first, since '1' sorts before '2'.
    EXPECT_EQ(albums[0].title, "Vol 2");
    EXPECT_EQ(albums[1].title, "Vol 10");
    EXPECT_EQ(titles(albums[0].items),
              (std::vector<std::string>{"Episode 1", "Episode 2", "Episode 10", "Episode 12"}));
    EXPECT_EQ(titles(library.movies()),
              (std::vector<std::string>{"Episode 1", "Episode 9", "Episode 10"}));
}

TEST(DeviceLibraryTest, KeysAreTheFirstEightBytesOfThePathsDigest) {
    // sha256("/music/song.mp3") begins b827f882dab4e74e.
    EXPECT_EQ(deviceLibraryItemId("/music/song.mp3"), 0xb827f882dab4e74eULL);
    // The key holds the id in decimal. This id is above the largest signed 64-bit value,
    // 9223372036854775807, so formatting it as signed would give a negative number.
    EXPECT_EQ(deviceLibraryKey(0xb827f882dab4e74eULL), "ipod-library://item/13269848067969181518");
    EXPECT_TRUE(isDeviceLibraryKey("ipod-library://item/1"));
    // The prefix counts only at the very start; a path that merely contains it is still a path.
    EXPECT_FALSE(isDeviceLibraryKey("/music/ipod-library://item/1"));
}

TEST(DeviceLibraryTest, KeysStayTheSameAndResolveThroughAnotherIndexInstance) {
    const test::DeviceLibraryFolders folders("library-keys");
    std::vector<std::string> keys;
    {
        const DeviceLibrary first(folders.music(), folders.videos(),
                                  std::make_shared<DeviceLibraryIndex>(folders.index()));
        for (const auto& album : first.albums()) {
            for (const auto& item : album.items) {
                keys.push_back(item.key);
            }
        }
        // The movie's key goes in last, which the lookup through keys.back() below relies on.
        keys.push_back(first.movies().front().key);
    }
    // A later run: a fresh index object on the same file, as another process would have.
    const DeviceLibrary second(folders.music(), folders.videos(),
                               std::make_shared<DeviceLibraryIndex>(folders.index()));
    std::vector<std::string> again;
    for (const auto& album : second.albums()) {
        for (const auto& item : album.items) {
            again.push_back(item.key);
        }
    }
    again.push_back(second.movies().front().key);
    // Comparing the vectors checks that the keys are equal and that both listings have the same
    // order.
    EXPECT_EQ(keys, again);

    // Resolving takes only the key and the index file, no library object, so the path must have
    // been stored by the listings above.
    EXPECT_EQ(resolveDeviceLibraryKey(keys.back(), folders.index()),
              folders.videos() + "/Holidays/movie.mp4");
    // A well-formed key whose number is not in the index gives nothing, as do a key without a
    // proper number and a plain path below.
    EXPECT_EQ(resolveDeviceLibraryKey("ipod-library://item/42", folders.index()), std::nullopt);
    EXPECT_EQ(resolveDeviceLibraryKey("ipod-library://item/x1", folders.index()), std::nullopt);
    EXPECT_EQ(resolveDeviceLibraryKey("/some/file.mp3", folders.index()), std::nullopt);
}

TEST(DeviceLibraryTest, FirstAnalysisFillsTheFieldsOfMoviesAndSongs) {
    const test::DeviceLibraryFolders folders("library-analysis");
    // The library also works without an index.
    const DeviceLibrary library(folders.music(), folders.videos(), nullptr);

    MediaFile movie;
    DeviceLibrary::analyzeMovie(library.movies().front(), movie);
    EXPECT_EQ(movie.mediaType, MediaTypeVideo);
    EXPECT_EQ(movie.title, "Library Movie");
    EXPECT_DOUBLE_EQ(movie.duration, 2);
    EXPECT_EQ(movie.width, 320);
    EXPECT_EQ(movie.height, 180);
    EXPECT_EQ(movie.videoCodec, "h264") << "named as in Documents";
    EXPECT_EQ(movie.audioCodec, "aac");

    // "Blue Album" sorts before "Loose", and its items follow the order checked in the first test:
    // the song with the cover, then the one without.
    const auto blue = library.albums().front();
    MediaFile song;
    DeviceLibrary::analyzeSong(blue.items[0], song);
    EXPECT_EQ(song.mediaType, MediaTypeAudio);
    EXPECT_EQ(song.title, "First Song");
    EXPECT_EQ(song.artist, "The Testers");
    EXPECT_EQ(song.album, "Blue Album");
    EXPECT_EQ(song.albumTrackNumber, 1);
    EXPECT_EQ(song.albumTrackCount, 2);
    EXPECT_GT(song.duration, 0);
    EXPECT_EQ(song.audioCodec, "mp3");
    // FFmpeg presents an embedded cover as a video stream, so a search for any video stream would
    // wrongly fill this field.
    EXPECT_FALSE(song.videoCodec) << "the cover is no video track";
    ASSERT_TRUE(song.previewImage);
    EXPECT_EQ(song.previewImage->width, kThumbnailWidth);  // 80 x 45 points at scale 2
    EXPECT_EQ(song.previewImage->height, kThumbnailHeight);
    // Here the picture comes from the song itself, so it is the default one too. With a cover
    // beside the song the default stays empty, as the next test shows.
    EXPECT_EQ(song.defaultPreviewImage, song.previewImage);
    // A blue cover fitted into the middle, black bars at the sides.
    const auto pixel = [&](int x, int y) { return &song.previewImage->rgba[(y * 160 + x) * 4]; };
    // Pixels are stored row by row with four bytes each, so the middle one starts at (45 * 160 +
    // 80) * 4 = 29120; index 2 is its blue byte.
    EXPECT_GT(pixel(80, 45)[2], 200);
    // Column 2 lies in the left bar. A cover stretched over the full width would be blue here.
    EXPECT_LT(pixel(2, 45)[2], 30);

    MediaFile plain;
    DeviceLibrary::analyzeSong(blue.items[1], plain);
    EXPECT_EQ(plain.albumTrackNumber, 2);
    // The picture belongs to the single song: the other song's cover is not lent to the whole
    // album.
    EXPECT_FALSE(plain.previewImage);
}

TEST(DeviceLibraryTest, ASongIsPicturedByTheCoverBesideItAsInDocuments) {
    const test::DeviceLibraryFolders folders("library-side-cover");
    std::filesystem::copy_file(test::mediaPath("red.jpg"), folders.music() + "/Loose/cover.jpg");
    const DeviceLibrary library(folders.music(), folders.videos(), nullptr);
    for (const auto& album : library.albums()) {
        for (const auto& item : album.items) {
            // Found by path rather than by album title, so the test does not depend on how albums
            // are named or ordered.
            if (item.path.find("/Loose/") == std::string::npos) {
                continue;
            }
            MediaFile song;
            DeviceLibrary::analyzeSong(item, song);
            ASSERT_TRUE(song.previewImage);
            EXPECT_FALSE(song.defaultPreviewImage) << "the file itself has no artwork";
            // The middle pixel again, now red. The limits leave room for the small colour shifts
            // of JPEG.
            const auto* middle = &song.previewImage->rgba[(45 * 160 + 80) * 4];
            EXPECT_GT(middle[0], 200);
            EXPECT_LT(middle[2], 60);
            // One song is enough. Leaving here keeps the failure below for the case that no song
            // from "Loose" was listed, when no check would have run.
            return;
        }
    }
    FAIL() << "no song from the Loose folder";
}

}  // namespace
}  // namespace lorvane
