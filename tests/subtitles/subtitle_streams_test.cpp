/*
 * Follows subtitles from a media file to the text and times that get shown. The first tests build
 * decoded subtitles by hand and turn them into text or a timed message. The middle ones copy media
 * into a scratch folder, load a controller with a track source and check which streams it offers,
 * in which order and under which names. The last ones read side files directly and pull their
 * messages one after another until the stream reports its end.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/media_controller.h"
#include "engine/subtitle.h"
#include "engine/subtitle_message.h"
#include "engine/subtitle_stream.h"
#include "subtitles/external_subtitle_stream.h"
#include "subtitles/subtitle_text.h"
#include "subtitles/subtitle_tracks.h"
#include "support/test_media.h"
#include "text/ass_parser.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// A decoded subtitle made by hand, with the rectangles a decoder would give.
struct HandMadeSubtitle {
    explicit HandMadeSubtitle(std::shared_ptr<ASSParser> parser = ASSParser::create(""))
        : subtitle(std::move(parser)) {}
    void add(AVSubtitleType type, const char* text) {
        // The tests change FFmpeg's own struct in place, so the functions under test read exactly
        // what is set here.
        AVSubtitle* s = subtitle.get();
        // The array grows by one pointer per call; av_realloc on a null pointer simply allocates.
        // The array, rectangles and strings all come from FFmpeg's allocators because
        // avsubtitle_free releases them with the matching calls.
        s->rects = static_cast<AVSubtitleRect**>(
            av_realloc(s->rects, sizeof(AVSubtitleRect*) * (s->num_rects + 1)));
        // Zeroed memory leaves every field that is not set below null or 0, so a bitmap rectangle
        // carries no text pointers.
        auto* rect = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
        rect->type = type;
        if (type == SUBTITLE_ASS) {
            rect->ass = av_strdup(text);
        } else if (type == SUBTITLE_TEXT) {
            rect->text = av_strdup(text);
        }
        // The count goes up only once the rectangle is filled in and stored.
        s->rects[s->num_rects++] = rect;
    }
    Subtitle subtitle;
};

TEST(DisplayTextTest, Rules) {
    {
        HandMadeSubtitle s;
        // Eight commas come before the text of an ASS event as FFmpeg hands it over, and "\N" is a
        // forced line break. The expected text has one newline from that break and one that ends
        // the rectangle.
        s.add(SUBTITLE_ASS, "0,0,Default,,0,0,0,,Hello\\NWorld");
        EXPECT_EQ(displayText(s.subtitle), "Hello\nWorld\n");
    }
    {
        HandMadeSubtitle s;
        s.add(SUBTITLE_TEXT, "Line one");
        EXPECT_EQ(displayText(s.subtitle), "Line one\n");
    }
    {
        HandMadeSubtitle s;
        s.add(SUBTITLE_ASS, "0,0,Default,,0,0,0,,First");
        s.add(SUBTITLE_ASS, "1,0,Default,,0,0,0,,Second");
        EXPECT_EQ(displayText(s.subtitle), "First\nSecond\n");
    }
    {
        HandMadeSubtitle s;
        // A bitmap adds nothing, not even the newline that ends a text rectangle.
        s.add(SUBTITLE_BITMAP, nullptr);
        EXPECT_EQ(displayText(s.subtitle), "");
    }
    {
        HandMadeSubtitle s;
        // Without the eight commas there is no text field to take, yet the rectangle still ends
        // its line.
        s.add(SUBTITLE_ASS, "not a dialogue line");
        EXPECT_EQ(displayText(s.subtitle), "\n");
    }
    {
        // Commas stay; override blocks are never text, "\n" and "\h" read as spaces.
        HandMadeSubtitle s;
        // The three closed blocks vanish, "\n" and "\h" each become one space, and the comma in
        // "Well, well" stays because it comes after the eighth. The last brace is never closed, so
        // it counts as text.
        s.add(SUBTITLE_ASS, "0,0,Default,,0,0,0,,{\\an8}{\\i1}Well, well{\\i0}\\nsoft\\hend {");
        EXPECT_EQ(displayText(s.subtitle), "Well, well soft end {\n");
    }
    {
        // A brace one rectangle leaves open is its own text: it never takes the next line.
        HandMadeSubtitle s;
        s.add(SUBTITLE_TEXT, "open {here");
        s.add(SUBTITLE_TEXT, "closed} there");
        EXPECT_EQ(displayText(s.subtitle), "open {here\nclosed} there\n");
    }
}

TEST(DisplayTextTest, MessageTimes) {
    HandMadeSubtitle s;
    // The start is in microseconds and the display time in milliseconds, while messages use
    // nanoseconds: 2,500,000 x 1,000 and 1,500 x 1,000,000.
    s.subtitle.get()->pts = 2'500'000;
    s.subtitle.get()->end_display_time = 1500;
    const auto message = makeSubtitleMessage(s.subtitle);
    EXPECT_EQ(message->start, 2'500'000'000);
    EXPECT_EQ(message->duration, 1'500'000'000);

    // A subtitle without a time starts at 0, which is never shown; an absurd time wraps around.
    s.subtitle.get()->pts = AV_NOPTS_VALUE;
    EXPECT_EQ(makeSubtitleMessage(s.subtitle)->start, 0);
    // (2^63 - 1) x 1,000 is a multiple of 2^64 minus 1,000, so 64 bits keep -1,000.
    s.subtitle.get()->pts = INT64_MAX;
    EXPECT_EQ(makeSubtitleMessage(s.subtitle)->start, -1000);
}

// Keeps the controller's order, so comparisons also check which stream comes first.
std::vector<std::string> names(MediaController& controller) {
    std::vector<std::string> result;
    for (const auto& stream : controller.subtitleStreams()) {
        result.push_back(stream->name());
    }
    return result;
}

std::shared_ptr<MediaController> loaded(const fs::path& path) {
    auto controller = std::make_shared<MediaController>(path.string(), nullptr, nullptr, nullptr,
                                                        nullptr, nullptr, nullptr);
    // The source is gone when this function returns, so the controller may use it during load but
    // not afterwards.
    const SubtitleTracks subtitles;
    // An ASSERT would not compile here, since it returns nothing from a function that must return
    // a value. After a failure the controller is still handed back.
    EXPECT_TRUE(controller->load(&subtitles));
    return controller;
}

// The engine plays the tracks it is handed and finds none of its own.
TEST(SubtitleStreamsTest, TheEngineWithoutASourceOffersNoTracks) {
    // The folder holds both an embedded track and a matching side file, so an empty list can only
    // come from loading without a source.
    const fs::path folder = test::scratchFolder("movie");
    fs::copy_file(test::mediaPath("embedded_subtitles.mkv"), folder / "Movie.mkv");
    fs::copy_file(test::mediaPath("subtitles.srt"), folder / "Movie.en.srt");
    MediaController controller((folder / "Movie.mkv").string(), nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_TRUE(controller.load());
    EXPECT_TRUE(controller.subtitleStreams().empty());
}

TEST(SubtitleStreamsTest, EmbeddedFirstThenSideFilesByLanguageOrName) {
    const fs::path folder = test::scratchFolder("movie");
    fs::copy_file(test::mediaPath("embedded_subtitles.mkv"), folder / "Movie.mkv");
    fs::copy_file(test::mediaPath("subtitles.srt"), folder / "Movie.en.srt");
    const auto controller = loaded(folder / "Movie.mkv");
    // The embedded track is named by its language, the side file by its file name.
    EXPECT_EQ(names(*controller), (std::vector<std::string>{"eng", "Movie.en.srt"}));
    EXPECT_EQ(controller->subtitleStreams()[0]->streamIndex(), 2);
    EXPECT_EQ(controller->subtitleStreams()[1]->streamIndex(), -1);
}

TEST(SubtitleStreamsTest, ASideFileWithTwoTracksGivesTwoStreams) {
    const fs::path folder = test::scratchFolder("movie");
    fs::copy_file(test::mediaPath("audio_video.mkv"), folder / "Movie.mkv");
    // A Matroska file under a subtitle extension: both tracks are found and named by language, not
    // by file name.
    fs::copy_file(test::mediaPath("two_subtitle_tracks.mkv"), folder / "Movie.sub");
    const auto controller = loaded(folder / "Movie.mkv");
    EXPECT_EQ(names(*controller), (std::vector<std::string>{"eng", "fre"}));
}

TEST(SubtitleStreamsTest, AnUnreadableSideFileEndsTheScan) {
    const fs::path folder = test::scratchFolder("movie");
    fs::copy_file(test::mediaPath("audio_video.mkv"), folder / "Movie.mkv");
    std::ofstream(folder / "Movie.ass");  // empty: cannot be opened
    fs::copy_file(test::mediaPath("subtitles.srt"), folder / "Movie.srt");
    // Directory order is unspecified, so the test records it and derives the expected count. If
    // the .ass comes first the scan ends with 0 streams; otherwise the .srt has already been
    // added, giving 1.
    std::vector<fs::path> order;
    for (const auto& entry : fs::directory_iterator(folder)) {
        order.push_back(entry.path().filename());
    }
    testing::internal::CaptureStderr();
    const auto controller = loaded(folder / "Movie.mkv");
    testing::internal::GetCapturedStderr();
    const bool assFirst = std::find(order.begin(), order.end(), "Movie.ass") <
                          std::find(order.begin(), order.end(), "Movie.srt");
    EXPECT_EQ(controller->subtitleStreams().size(), assFirst ? 0u : 1u);
}

TEST(SubtitleStreamsTest, AudioOnlySourcesHaveNone) {
    const fs::path folder = test::scratchFolder("song");
    fs::copy_file(test::mediaPath("audio_only.m4a"), folder / "Song.m4a");
    // The side file matches the song's name, so only the missing video keeps it out.
    fs::copy_file(test::mediaPath("subtitles.srt"), folder / "Song.srt");
    EXPECT_TRUE(loaded(folder / "Song.m4a")->subtitleStreams().empty());
}

TEST(ExternalSubtitleStreamTest, ReadsEveryMessageAndSeeks) {
    const auto streams = ExternalSubtitleStream::read(test::mediaPath("subtitles.srt"));
    ASSERT_TRUE(streams);
    ASSERT_EQ(streams->size(), 1u);
    auto& stream = *streams->front();
    EXPECT_EQ(stream.name(), "subtitles.srt");
    std::shared_ptr<SubtitleMessage> message;
    ASSERT_TRUE(stream.nextMessage(message));
    EXPECT_EQ(message->text, "Hello, world\n");
    EXPECT_EQ(message->start, 500'000'000);
    EXPECT_EQ(message->duration, 1'000'000'000);
    ASSERT_TRUE(stream.nextMessage(message));
    EXPECT_EQ(message->text, "Second line\n");
    EXPECT_FALSE(stream.nextMessage(message));

    struct Case {
        int64_t position;
        int64_t start;
    };
    // The stream is at its end here, and seeking makes it readable again. 1 s falls inside the
    // first cue (0.5 s to 1.5 s), so that cue is returned, not the next; 9 s still gives the last
    // cue.
    for (const Case& c : {Case{0, 500'000'000}, Case{1'000'000'000, 500'000'000},
                          Case{2'100'000'000, 2'000'000'000}, Case{9'000'000'000, 2'000'000'000}}) {
        stream.seek(c.position);
        ASSERT_TRUE(stream.nextMessage(message));
        EXPECT_EQ(message->start, c.start) << "seek to " << c.position;
    }
}

// A file with a byte-order mark is read as Unicode once, whatever its line ends: converting it
// again as UTF-16 would garble every cue, and FFmpeg's own reading loses lines ending in LF.
TEST(ExternalSubtitleStreamTest, Utf16WithAByteOrderMarkIsReadOnce) {
    for (const char* file : {"subtitles_utf16le.srt", "subtitles_utf16be.srt",
                             "subtitles_utf16le_lf.srt", "subtitles_utf16be_lf.srt"}) {
        SCOPED_TRACE(file);
        const auto streams = ExternalSubtitleStream::read(test::mediaPath(file));
        ASSERT_TRUE(streams && streams->size() == 1);
        std::shared_ptr<SubtitleMessage> message;
        ASSERT_TRUE(streams->front()->nextMessage(message));
        // Together the two cues mix Latin, Cyrillic, Greek and Chinese characters, which no
        // single-byte charset could hold.
        EXPECT_EQ(message->text, "Über den Wolken, ещё раз\n");
        ASSERT_TRUE(streams->front()->nextMessage(message));
        EXPECT_EQ(message->text, "Ελπίδα – 希望\n");
        EXPECT_FALSE(streams->front()->nextMessage(message));
    }
}

TEST(ExternalSubtitleStreamTest, LegacyCharsetBecomesUtf8) {
    const auto streams = ExternalSubtitleStream::read(test::mediaPath("subtitles_cp1251.srt"));
    ASSERT_TRUE(streams && streams->size() == 1);
    std::shared_ptr<SubtitleMessage> message;
    ASSERT_TRUE(streams->front()->nextMessage(message));
    EXPECT_EQ(message->text, "Привет, как дела? Это проверка кодировки субтитров.\n");
}

TEST(ExternalSubtitleStreamTest, TurkishIsReadAsTurkish) {
    const auto streams = ExternalSubtitleStream::read(test::mediaPath("subtitles_cp1254.srt"));
    ASSERT_TRUE(streams && streams->size() == 1);
    std::shared_ptr<SubtitleMessage> message;
    ASSERT_TRUE(streams->front()->nextMessage(message));
    EXPECT_EQ(message->text, "İstanbul\n");
    ASSERT_TRUE(streams->front()->nextMessage(message));
    EXPECT_EQ(message->text, "İyi geceler, İzmir.\n");
}

}  // namespace
}  // namespace lorvane
