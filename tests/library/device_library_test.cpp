// The device library over Music and Videos folders of real media.
#include <chrono>
#include <filesystem>
#include <fstream>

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

// A library listed again takes what it read before from the index for every file that is as it
// was (size and time of last change), and reads again the files that changed. Seen here by a
// song whose bytes are wiped behind the index's back, its size and time kept: its tags still
// come from the index; once its time changes, it is read again and has none.
TEST(DeviceLibraryTest, ListingAgainReadsOnlyTheFilesThatChanged) {
    namespace fs = std::filesystem;
    const test::DeviceLibraryFolders folders("library-again");
    const auto index = std::make_shared<DeviceLibraryIndex>(folders.index());
    const DeviceLibrary library(folders.music(), folders.videos(), index);
    const auto names = [&] {
        std::vector<std::string> result;
        for (const auto& album : library.albums()) {
            result.push_back(album.title + ": " + std::to_string(album.items.size()));
        }
        return result;
    };
    const std::vector<std::string> first = {"Blue Album: 2", "Loose: 1"};
    EXPECT_EQ(names(), first);
    const std::string song = folders.music() + "/Blue/01 first.mp3";
    const auto size = fs::file_size(song);
    const auto time = fs::last_write_time(song);
    std::ofstream(song, std::ios::binary | std::ios::trunc) << std::string(size, '\0');
    fs::last_write_time(song, time);
    EXPECT_EQ(names(), first);
    // Another index instance (another run of the program) knows it too.
    EXPECT_EQ(DeviceLibrary(folders.music(), folders.videos(),
                            std::make_shared<DeviceLibraryIndex>(folders.index()))
                  .albums()
                  .front()
                  .items.size(),
              2u);
    fs::last_write_time(song, time + std::chrono::seconds(1));
    EXPECT_EQ(names(), (std::vector<std::string>{"Blue: 1", "Blue Album: 1", "Loose: 1"}));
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
    EXPECT_EQ(movie.videoCodec, "avc1");
    EXPECT_EQ(movie.audioCodec, "mp4a");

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
    EXPECT_EQ(song.audioCodec, ".mp3");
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

TEST(DeviceLibraryTest, CodecsAreNamedByTheirFourCharacterCodes) {
    const struct {
        int codec;
        uint32_t tag;
        std::string code;
    } cases[] = {
        {AV_CODEC_ID_H264, 0, "avc1"},
        {AV_CODEC_ID_HEVC, 0, "hvc1"},
        {AV_CODEC_ID_AAC, 0, "mp4a"},
        {AV_CODEC_ID_AC3, 0, "ac-3"},
        {AV_CODEC_ID_ALAC, 0, "alac"},
        // Unknown here: the stream's own tag, without surrounding spaces.
        {AV_CODEC_ID_CINEPAK, MKTAG('c', 'v', 'i', 'd'), "cvid"},
        {AV_CODEC_ID_CINEPAK, MKTAG('r', 'l', 'e', ' '), "rle"},
        {AV_CODEC_ID_CINEPAK, 0, "cinepak"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(fourCharacterCode(item.codec, item.tag), item.code) << item.code;
    }
}

}  // namespace
}  // namespace lorvane
