// The device library over Music and Videos folders of real media.
#include <gtest/gtest.h>

#include "device_library_fixture.h"
#include "library/device_library.h"
#include "library/device_library_index.h"
#include "library/thumbnail.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace lorvane {
namespace {

std::vector<std::string> titles(const std::vector<DeviceLibrary::Item>& items) {
    std::vector<std::string> result;
    for (const auto& item : items) {
        result.push_back(item.title);
    }
    return result;
}

TEST(DeviceLibraryTest, AlbumsGatherSongsByTagAcrossFoldersElseByFolder) {
    const test::DeviceLibraryFolders folders("library-albums");
    const DeviceLibrary library(folders.music(), folders.videos(),
                                std::make_shared<DeviceLibraryIndex>(folders.index()));
    const auto albums = library.albums();
    ASSERT_EQ(albums.size(), 2u);
    EXPECT_EQ(albums[0].title, "Blue Album");
    EXPECT_EQ(titles(albums[0].items), (std::vector<std::string>{"First Song", "Second Song"}));
    EXPECT_EQ(albums[1].title, "Loose");
    EXPECT_EQ(titles(albums[1].items), std::vector<std::string>{"untagged song"});

    const auto movies = library.movies();
    ASSERT_EQ(movies.size(), 1u);
    EXPECT_EQ(movies[0].title, "Library Movie");
    EXPECT_EQ(movies[0].path, folders.videos() + "/Holidays/movie.mp4");
}

TEST(DeviceLibraryTest, KeysAreTheFirstEightBytesOfThePathsDigest) {
    // sha256("/music/song.mp3") begins b827f882dab4e74e.
    EXPECT_EQ(deviceLibraryItemId("/music/song.mp3"), 0xb827f882dab4e74eULL);
    EXPECT_EQ(deviceLibraryKey(0xb827f882dab4e74eULL), "ipod-library://item/13269848067969181518");
    EXPECT_TRUE(isDeviceLibraryKey("ipod-library://item/1"));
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
    EXPECT_EQ(keys, again);

    EXPECT_EQ(resolveDeviceLibraryKey(keys.back(), folders.index()),
              folders.videos() + "/Holidays/movie.mp4");
    EXPECT_EQ(resolveDeviceLibraryKey("ipod-library://item/42", folders.index()), std::nullopt);
    EXPECT_EQ(resolveDeviceLibraryKey("ipod-library://item/x1", folders.index()), std::nullopt);
    EXPECT_EQ(resolveDeviceLibraryKey("/some/file.mp3", folders.index()), std::nullopt);
}

TEST(DeviceLibraryTest, FirstAnalysisFillsTheFieldsOfMoviesAndSongs) {
    const test::DeviceLibraryFolders folders("library-analysis");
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
    EXPECT_FALSE(song.videoCodec) << "the cover is no video track";
    ASSERT_TRUE(song.previewImage);
    EXPECT_EQ(song.previewImage->width, kThumbnailWidth);  // 80 x 45 points at scale 2
    EXPECT_EQ(song.previewImage->height, kThumbnailHeight);
    EXPECT_EQ(song.defaultPreviewImage, song.previewImage);
    // A blue cover fitted into the middle, black bars at the sides.
    const auto pixel = [&](int x, int y) { return &song.previewImage->rgba[(y * 160 + x) * 4]; };
    EXPECT_GT(pixel(80, 45)[2], 200);
    EXPECT_LT(pixel(2, 45)[2], 30);

    MediaFile plain;
    DeviceLibrary::analyzeSong(blue.items[1], plain);
    EXPECT_EQ(plain.albumTrackNumber, 2);
    EXPECT_FALSE(plain.previewImage);
}

TEST(DeviceLibraryTest, ASongIsPicturedByTheCoverBesideItAsInDocuments) {
    const test::DeviceLibraryFolders folders("library-side-cover");
    std::filesystem::copy_file(test::mediaPath("red.jpg"), folders.music() + "/Loose/cover.jpg");
    const DeviceLibrary library(folders.music(), folders.videos(), nullptr);
    for (const auto& album : library.albums()) {
        for (const auto& item : album.items) {
            if (item.path.find("/Loose/") == std::string::npos) {
                continue;
            }
            MediaFile song;
            DeviceLibrary::analyzeSong(item, song);
            ASSERT_TRUE(song.previewImage);
            EXPECT_FALSE(song.defaultPreviewImage) << "the file itself has no artwork";
            const auto* middle = &song.previewImage->rgba[(45 * 160 + 80) * 4];
            EXPECT_GT(middle[0], 200);
            EXPECT_LT(middle[2], 60);
            return;
        }
    }
    FAIL() << "no song from the Loose folder";
}

}  // namespace
}  // namespace lorvane
