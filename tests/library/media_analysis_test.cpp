/*
 * Runs test media through the analysis and the tag readers and checks the media type, tags,
 * codecs, previews, chapters and cue tracks that come out. The analysis tests fill a MediaFile
 * from a path and judge previews by sampling their RGBA pixels. The tag tests open a
 * FormatContext, find its streams and only then read chapters or cue tracks from it. Cases that
 * depend on a file's neighbours, such as side covers and cue sheets, build their own folder. Where
 * messages matter, stderr is captured around the call.
 */
#include "library/media_analysis.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/format_context.h"
#include "engine/media_tags.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// Starts from a fresh MediaFile, so a field the analysis does not set keeps its default and
// nothing carries over between calls.
MediaFile analyze(const std::string& path) {
    MediaFile file;
    file.filename = path;
    analyzeMediaFile(path, file);
    return file;
}

// Pixels are four bytes each, row after row: in a 160 wide preview (80, 45) starts at (45 * 160 +
// 80) * 4 = 29120. Nothing checks the range, so callers must stay inside the picture.
std::array<int, 3> pixel(const Image& image, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
    EXPECT_EQ(image.rgba[at + 3], 255);  // opaque
    return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

// JPEG loss and scaling shift the channels a little, so each may be off by up to 39.
bool isColour(const std::array<int, 3>& p, int r, int g, int b) {
    return std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
}

TEST(MediaAnalysisTest, AudioTags) {
    const auto tagged = analyze(test::mediaPath("tagged.mp3"));
    EXPECT_EQ(tagged.mediaType, MediaTypeAudio);
    // Compared exactly, without a tolerance, so a duration of 2.03 would fail.
    EXPECT_EQ(tagged.duration, 2);
    EXPECT_EQ(tagged.title, "Ein Lied");
    EXPECT_EQ(tagged.artist, "Die Band");
    EXPECT_EQ(tagged.album, "Das Album");
    EXPECT_EQ(tagged.albumTrackNumber, 7);  // "7/12"
    EXPECT_EQ(tagged.albumTrackCount, 12);
    EXPECT_EQ(tagged.audioCodec, "mp3");
    EXPECT_FALSE(tagged.videoCodec);

    // "08" is read as C reads it: a leading 0 means octal, and 8 is not an octal digit.
    const auto octal = analyze(test::mediaPath("track08.mp3"));
    EXPECT_EQ(octal.albumTrackNumber, 0);
    EXPECT_EQ(octal.albumTrackCount, 0);
    // Tests that the optional is unset; one holding an empty string would count as true.
    EXPECT_FALSE(octal.title);
}

// FFmpeg hands tags over as UTF-8: they are kept exactly, in every tag format, unless they are
// legacy bytes that an old ID3 tag flagged as Latin-1.
TEST(MediaAnalysisTest, TagTextKeptOrRecovered) {
    struct Case {
        const char* file;
        const char* title;
        const char* artist;
        const char* album;
    };
    // The cp1251 and latin1 rows pull against each other: a reader that took all legacy bytes for
    // one of the two charsets would spoil the other row.
    const Case cases[] = {
        {"tags_accents.mp3", "Über den Wolken", "Die Ärzte", "Zwölf Lieder für Ελένη"},
        {"tags_accents_v23.mp3", "Über den Wolken", "Die Ärzte", "Zwölf Lieder für Ελένη"},
        {"tags_accents.m4a", "Über den Wolken", "Die Ärzte", "Zwölf Lieder für Ελένη"},
        {"tags_accents.flac", "Über den Wolken", "Die Ärzte", "Zwölf Lieder für Ελένη"},
        {"tags_accents.ogg", "Über den Wolken", "Die Ärzte", "Zwölf Lieder für Ελένη"},
        {"tags_cp1251_v23.mp3", "Звезда по имени Солнце", "Кино", "Группа крови"},
        {"tags_latin1_v23.mp3", "Café", "Björk", "Ça plane pour moi"},
        {"tagged.mp3", "Ein Lied", "Die Band", "Das Album"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto file = analyze(test::mediaPath(c.file));
        // An unset optional compares unequal to the text, so a missing tag fails the check instead
        // of being dereferenced.
        EXPECT_EQ(file.title, c.title);
        EXPECT_EQ(file.artist, c.artist);
        EXPECT_EQ(file.album, c.album);
    }
}

TEST(MediaAnalysisTest, VideoItems) {
    const auto video = analyze(test::mediaPath("audio_video.mkv"));
    EXPECT_EQ(video.mediaType, MediaTypeVideo);
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 240);
    EXPECT_EQ(video.videoCodec, "h264");
    EXPECT_EQ(video.audioCodec, "aac");
    EXPECT_EQ(analyze(test::mediaPath("video_ac3.mkv")).audioCodec, "ac3");
    EXPECT_EQ(analyze(test::mediaPath("film_dts_51.mp4")).audioCodec, "dts");
}

TEST(MediaAnalysisTest, PlaylistsAreNotOpenedAndFailuresAreUnknown) {
    // These paths do not exist, so the answer can only come from the extension, in either letter
    // case.
    EXPECT_EQ(analyze("/nowhere/Playlist.M3U").mediaType, MediaTypePlaylist);
    EXPECT_EQ(analyze("/nowhere/Album.cue").mediaType, MediaTypePlaylist);
    testing::internal::CaptureStderr();
    EXPECT_EQ(analyze("/nowhere/song.mp3").mediaType, MediaTypeUnknown);
    // rfind with position 0 looks only at the start, so this is a "begins with" test and the
    // reason after the path may vary.
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("unable to open /nowhere/song.mp3", 0),
              0u);
    EXPECT_EQ(analyze(test::mediaPath("unknown_codec.mka")).mediaType, MediaTypeUnknown);
    EXPECT_EQ(analyze(test::mediaPath("ac3_only.mka")).mediaType, MediaTypeAudio);
}

// A folder of documents analysed writes nothing; a damaged media file among them still says why.
TEST(MediaAnalysisTest, DocumentsAreUnknownWithoutAWordDamagedMediaIsReported) {
    // This folder is not emptied between runs; that does no harm because each file is written anew
    // under the same name.
    const fs::path folder = fs::path(testing::TempDir()) / "analysed_documents";
    fs::create_directories(folder);
    // The stream is a temporary and closes at the semicolon, so the file is complete when its path
    // is returned. Binary mode keeps the bytes as given.
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return (folder / name).string();
    };
    std::ifstream movie(test::mediaPath("library_movie.mp4"), std::ios::binary);
    // The buffer needs its full size before read fills it. 2000 bytes keep the start of the movie
    // but not the whole file.
    std::string movieStart(2000, '\0');
    movie.read(movieStart.data(), static_cast<std::streamsize>(movieStart.size()));
    // "not really.mp3" shows that an extension alone must not cause a message. The length 8 for
    // data.bin is needed because the zero byte would otherwise end the string early.
    const std::vector<std::string> documents = {
        write("Notes.txt", "Einkaufsliste: Äpfel, Birnen, Brötchen\nTermin um 10 Uhr\n"),
        write("empty", ""),
        write("Report.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n"),
        write("not really.mp3", "This is a letter, not a song.\n"),
        write("data.bin", std::string("\x13\x37\x00\xff\x42\x99\x01\x7f", 8)),
    };
    // One capture spans all the documents, so a word about any of them fails the check below.
    // gtest allows one stderr capture at a time, so it must be fetched before the next begins.
    testing::internal::CaptureStderr();
    for (const auto& path : documents) {
        EXPECT_EQ(analyze(path).mediaType, MediaTypeUnknown) << path;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    const std::string damaged = write("Holiday.mp4", movieStart);
    testing::internal::CaptureStderr();
    EXPECT_EQ(analyze(damaged).mediaType, MediaTypeUnknown);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("unable to open " + damaged, 0), 0u);
}

TEST(MediaAnalysisTest, EmbeddedCoverBecomesBothPreviews) {
    const auto song = analyze(test::mediaPath("cover_art.mp3"));
    // Assertions rather than expectations, because the previews are dereferenced below.
    ASSERT_TRUE(song.previewImage);
    ASSERT_TRUE(song.defaultPreviewImage);
    EXPECT_EQ(song.previewImage->width, 160);
    EXPECT_EQ(song.previewImage->height, 90);
    // A square red cover fits the height: red in the middle, black bars at the sides.
    EXPECT_TRUE(isColour(pixel(*song.previewImage, 80, 45), 255, 0, 0));
    EXPECT_TRUE(isColour(pixel(*song.previewImage, 5, 45), 0, 0, 0));
}

TEST(MediaAnalysisTest, ACoverOfWideSamplesShowsSquare) {
    // 32 x 64 samples twice as wide as tall: a square, 90 wide in the middle of the preview
    // (unwidened it would be 45 wide and leave x = 40 black).
    const auto song = analyze(test::mediaPath("wide_sample_cover.mp3"));
    ASSERT_TRUE(song.previewImage);
    // The square spans x = (160 - 90) / 2 = 35 to 125, so 40 and 120 lie just inside it and 30
    // just outside.
    EXPECT_TRUE(isColour(pixel(*song.previewImage, 40, 45), 255, 0, 0));
    EXPECT_TRUE(isColour(pixel(*song.previewImage, 120, 45), 255, 0, 0));
    EXPECT_TRUE(isColour(pixel(*song.previewImage, 30, 45), 0, 0, 0));
}

TEST(MediaAnalysisTest, SideCoversInTheirOrder) {
    const fs::path folder = test::scratchFolder("album");
    fs::copy_file(test::mediaPath("tagged.mp3"), folder / "song.mp3");
    // The two covers differ in colour so that the pixel tells which one was chosen: red means
    // Cover.jpg came before front.jpg.
    fs::copy_file(test::mediaPath("blue.jpg"), folder / "front.jpg");
    fs::copy_file(test::mediaPath("red.jpg"), folder / "Cover.jpg");
    auto song = analyze((folder / "song.mp3").string());
    ASSERT_TRUE(song.previewImage);
    // A cover beside the song sets previewImage alone; defaultPreviewImage is filled in the tests
    // with embedded covers.
    EXPECT_FALSE(song.defaultPreviewImage);
    EXPECT_TRUE(isColour(pixel(*song.previewImage, 80, 45), 255, 0, 0));

    // An unreadable Cover.jpg lets the search go on to front.jpg.
    std::ofstream(folder / "Cover.jpg", std::ios::trunc) << "not a picture";
    testing::internal::CaptureStderr();
    song = analyze((folder / "song.mp3").string());
    // Ends the capture and drops the text, since complaints about the broken picture are allowed
    // here.
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(song.previewImage);
    EXPECT_TRUE(isColour(pixel(*song.previewImage, 80, 45), 0, 0, 255));
}

// How many different colours a preview shows: a detailed picture has many, black bars one.
std::size_t colours(const Image& image) {
    std::set<std::array<int, 3>> seen;
    for (int y = 0; y < image.height; y += 3) {
        for (int x = 0; x < image.width; x += 3) {
            seen.insert(pixel(image, x, y));
        }
    }
    return seen.size();
}

// Covers made from detailed pictures, as scans and photos are, beside a song (JPEG with 4:2:0 and
// with 4:4:4 colour, and PNG data under the usual name) and embedded in one (JPEG, PNG).
TEST(MediaAnalysisTest, PhotoLikeCoversAreFound) {
    // A std::string rather than a const char*, so that it can be joined to the folder name below.
    for (const std::string cover :
         {"photo_cover_420.jpg", "photo_cover_444.jpg", "photo_cover.png"}) {
        SCOPED_TRACE(cover);
        const fs::path folder = test::scratchFolder("photo-" + cover);
        fs::copy_file(test::mediaPath("tagged.mp3"), folder / "song.mp3");
        // The target name is the same for all three, so the PNG has to be recognised by its data
        // and not by its extension.
        fs::copy_file(test::mediaPath(cover), folder / "Cover.jpg");
        const auto song = analyze((folder / "song.mp3").string());
        ASSERT_TRUE(song.previewImage);
        EXPECT_FALSE(song.defaultPreviewImage);
        // A black preview would count 1 and a flat cover only a few shades, so more than 20 shows
        // that the picture's detail arrived.
        EXPECT_GT(colours(*song.previewImage), 20u);
    }
    for (const char* name : {"song_photo_cover.mp3", "song_png_cover.flac"}) {
        SCOPED_TRACE(name);
        const auto song = analyze(test::mediaPath(name));
        ASSERT_TRUE(song.previewImage);
        ASSERT_TRUE(song.defaultPreviewImage);
        EXPECT_GT(colours(*song.previewImage), 20u);
    }
}

TEST(MediaTagsTest, ChaptersWithoutTitlesAreLeftOut) {
    const auto context = FormatContext::open(test::mediaPath("chapters.mkv"));
    // Stops the test on a failed open: && skips findStreams on an empty context, and the assertion
    // keeps *context from being reached.
    ASSERT_TRUE(context && context->findStreams());
    const auto chapters = chapterList(*context);
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[0].title, "Opening");
    EXPECT_EQ(chapters[0].start, 0);
    EXPECT_EQ(chapters[1].title, "Finale");
    EXPECT_EQ(chapters[1].start, 2);
}

TEST(MediaTagsTest, EmbeddedCueSheet) {
    const auto context = FormatContext::open(test::mediaPath("embedded_cue.flac"));
    ASSERT_TRUE(context && context->findStreams());
    EXPECT_TRUE(hasCueSheet(*context));
    const auto tracks = cueTracks(*context);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[1].title, "Two");
    EXPECT_EQ(tracks[1].performer, "Someone");
    // Cue times count 75 frames to the second, so second 1 and frame 37 make about 1.4933 s. The
    // 75.0 prevents an integer division that would give 0.
    EXPECT_NEAR(tracks[1].start, 1 + 37 / 75.0, 1e-9);
}

// The album's performer stands for each track that names none of its own.
TEST(MediaTagsTest, TracksWithoutAPerformerHaveTheAlbums) {
    for (const char* album : {"cue_album.flac", "cue_album.wav"}) {
        const auto context = FormatContext::open(test::mediaPath(album));
        ASSERT_TRUE(context && context->findStreams());
        const auto tracks = cueTracks(*context);
        ASSERT_EQ(tracks.size(), 3u) << album;
        // The first track takes the album's performer, while the second keeps its own.
        EXPECT_EQ(tracks[0].performer, "Die Ärzte");
        EXPECT_EQ(tracks[1].performer, "Zoë");
        EXPECT_EQ(tracks[2].title, "Drei");
    }
}

TEST(MediaTagsTest, SideCueSheetMatchedByBaseName) {
    const fs::path folder = test::scratchFolder("album");
    // The MP3 data under a .flac name does not matter to this test, as only the base name has to
    // match the sheet.
    fs::copy_file(test::mediaPath("track08.mp3"), folder / "Album.flac");
    // The first FILE block names another recording and must be skipped. "Album.wav" matches
    // Album.flac by base name although the extensions differ, and INDEX 00:02:00 is 2 seconds.
    std::ofstream(folder / "Album.cue") << "FILE \"Other.wav\" WAVE\n  TRACK 01 AUDIO\n"
                                           "    TITLE \"Not this\"\n"
                                           "FILE \"Album.wav\" WAVE\n  TRACK 01 AUDIO\n"
                                           "    TITLE \"This one\"\n    INDEX 01 00:02:00\n";
    const auto context = FormatContext::open((folder / "Album.flac").string());
    ASSERT_TRUE(context && context->findStreams());
    EXPECT_TRUE(hasCueSheet(*context));
    const auto tracks = cueTracks(*context);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].title, "This one");
    EXPECT_EQ(tracks[0].start, 2);

    fs::remove(folder / "Album.cue");
    // The same open context now answers differently, so the side sheet must be looked up at each
    // call and not remembered from opening.
    EXPECT_FALSE(hasCueSheet(*context));
    EXPECT_TRUE(cueTracks(*context).empty());
}

}  // namespace
}  // namespace lorvane
