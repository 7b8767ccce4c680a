/*
 * Checks the way from a path to packets: FormatContext opens a clip, findStreams() sorts what can
 * be decoded into video, audio and subtitle lists, and readPacket() then walks the file. Tests
 * that go past opening assert both steps first, as the lists and the reading build on them. Packet
 * copies and the conversion of container lengths are checked on their own at the end.
 */
#include "engine/format_context.h"

#include <cstring>

#include <gtest/gtest.h>

#include "engine/media_stream.h"
#include "engine/packet.h"
#include "support/test_media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace lorvane {
namespace {

using test::mediaPath;

// All of stderr is compared, so a second line or other wording fails the test just as a missing
// message does.
TEST(FormatContextTest, MissingPathWritesOneLineAndGivesNothing) {
    const std::string path = mediaPath("does-not-exist.mkv");
    testing::internal::CaptureStderr();
    const auto context = FormatContext::open(path);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(written, "unable to open " + path + ": No such file or directory\n");
}

// What findStreams() should leave in each list. The cases fill the fields by position:
// {"embedded_subtitles.mkv", 1, 1, 1, false, true} is one video, one audio and one subtitle
// stream, no cover, and a known length.
struct StreamCase {
    const char* file;
    std::size_t video;
    std::size_t audio;
    std::size_t subtitles;
    bool attachedPicture;
    bool hasDuration;
};

class FormatContextStreamsTest : public testing::TestWithParam<StreamCase> {};

TEST_P(FormatContextStreamsTest, ListsDecodableStreams) {
    const StreamCase& expected = GetParam();
    const auto context = FormatContext::open(mediaPath(expected.file));
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(context->findStreams());
    EXPECT_EQ(context->videoStreams().size(), expected.video);
    EXPECT_EQ(context->audioStreams().size(), expected.audio);
    EXPECT_EQ(context->subtitleStreams().size(), expected.subtitles);
    // The cover is reached only through this accessor: cover_art.mp3 expects a picture here and an
    // empty video list.
    EXPECT_EQ(context->attachedPicture() != nullptr, expected.attachedPicture);
    for (const auto* list :
         {&context->videoStreams(), &context->audioStreams(), &context->subtitleStreams()}) {
        for (const auto& stream : *list) {
            // One flag speaks for every listed stream of the clip. Where the lists are empty, as
            // for unknown_codec.mka, the loop body does not run and the flag has no effect.
            EXPECT_EQ(stream->duration() > 0, expected.hasDuration);
            EXPECT_NE(stream->codecContext(), nullptr);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, FormatContextStreamsTest,
                         testing::Values(StreamCase{"audio_only.m4a", 0, 1, 0, false, true},
                                         StreamCase{"audio_video.mkv", 1, 1, 0, false, true},
                                         StreamCase{"two_audio.mkv", 1, 2, 0, false, true},
                                         // Cinema sound decodes like any other.
                                         StreamCase{"ac3_only.mka", 0, 1, 0, false, true},
                                         StreamCase{"film_ac3_51.mp4", 1, 1, 0, false, true},
                                         StreamCase{"film_eac3_51.mkv", 1, 1, 0, false, true},
                                         StreamCase{"film_dts_51.mp4", 1, 1, 0, false, true},
                                         StreamCase{"film_truehd_51.mkv", 1, 1, 0, false, true},
                                         // A codec FFmpeg does not know: the stream is left out.
                                         StreamCase{"unknown_codec.mka", 0, 0, 0, false, true},
                                         // Cover art never counts as video.
                                         StreamCase{"cover_art.mp3", 0, 1, 0, true, true},
                                         StreamCase{"embedded_subtitles.mkv", 1, 1, 1, false, true},
                                         // Under one second counts as no length at all.
                                         StreamCase{"short.mkv", 1, 1, 0, false, false},
                                         StreamCase{"subtitles_cp1251.srt", 0, 0, 1, false, false}),
                         [](const testing::TestParamInfo<StreamCase>& info) {
                             // GoogleTest takes only letters, digits and underscores in a case
                             // name, and each name once per suite: "audio_only.m4a" becomes
                             // "audio_only_m4a".
                             std::string name = info.param.file;
                             for (char& c : name) {
                                 // The cast matters because isalnum() is undefined for a negative
                                 // char.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

TEST(FormatContextTest, StreamsKeepContainerOrder) {
    const auto context = FormatContext::open(mediaPath("two_audio.mkv"));
    ASSERT_TRUE(context && context->findStreams());
    ASSERT_EQ(context->audioStreams().size(), 2u);
    // Strictly less, so the same stream listed twice would fail too.
    EXPECT_LT(context->audioStreams()[0]->index(), context->audioStreams()[1]->index());
}

// The subtitle module detects a side file's character set; the container hands it on.
TEST(FormatContextTest, SubtitleFileDecodesInTheCharsetGiven) {
    const auto context = FormatContext::open(mediaPath("subtitles_cp1251.srt"));
    // The character set has to be handed over here, since this call makes the decoders that carry
    // it.
    ASSERT_TRUE(context && context->findStreams("windows-1251"));
    ASSERT_EQ(context->subtitleStreams().size(), 1u);
    const AVCodecContext* decoder = context->subtitleStreams()[0]->codecContext();
    ASSERT_NE(decoder->sub_charenc, nullptr);
    EXPECT_STREQ(decoder->sub_charenc, "windows-1251");
}

// Matroska keeps its text subtitles in UTF-8, so the decoder is given nothing to convert from. The
// ASS parser is expected right after findStreams(), with no further call.
TEST(FormatContextTest, EmbeddedSubtitlesGetNoCharset) {
    const auto context = FormatContext::open(mediaPath("embedded_subtitles.mkv"));
    ASSERT_TRUE(context && context->findStreams());
    ASSERT_EQ(context->subtitleStreams().size(), 1u);
    EXPECT_EQ(context->subtitleStreams()[0]->codecContext()->sub_charenc, nullptr);
    EXPECT_NE(context->subtitleStreams()[0]->assParser(), nullptr);
}

TEST(FormatContextTest, ReadsPacketsUntilEndOfFile) {
    const auto context = FormatContext::open(mediaPath("audio_only.m4a"));
    ASSERT_TRUE(context && context->findStreams());
    int error = 0;
    int packets = 0;
    // A null packet ends the loop for the end of the file and for a read error alike; only `error`
    // tells them apart, hence the check after the loop.
    while (context->readPacket(error)) {
        EXPECT_EQ(error, 0);
        ++packets;
    }
    EXPECT_EQ(error, AVERROR_EOF);
    // An AAC packet holds 1024 samples, so 3 × 48000 / 1024 gives 140.6. The lower bound leaves
    // room for encoder padding and still catches reading that stops early.
    EXPECT_GT(packets, 100);  // 3 s of AAC at 48 kHz is about 141 packets
}

TEST(PacketTest, CopyOwnsItsOwnData) {
    const auto context = FormatContext::open(mediaPath("audio_only.m4a"));
    ASSERT_TRUE(context && context->findStreams());
    int error = 0;
    const auto original = context->readPacket(error);
    ASSERT_NE(original, nullptr);
    const auto copy = Packet::copy(*original);
    const AVPacket* from = original->get();
    const AVPacket* to = copy->get();
    // Must stop the test on a mismatch: memcmp below reads from->size bytes from both packets.
    ASSERT_EQ(to->size, from->size);
    // A new reference to the same buffer would pass the comparison of contents, but not this one.
    EXPECT_NE(to->data, from->data);
    EXPECT_EQ(std::memcmp(to->data, from->data, from->size), 0);
    EXPECT_EQ(to->pts, from->pts);
    EXPECT_EQ(to->stream_index, from->stream_index);
    // Flipping all eight bits changes the byte whatever it held, 0x00 to 0xff for instance, so the
    // next check cannot pass or fail by chance.
    from->data[0] ^= 0xff;  // the copy does not see changes to the original
    EXPECT_NE(to->data[0], from->data[0]);
}

// Microseconds go in and nanoseconds come out, a factor of 1000. The cut lies exactly at one
// second: 999'999 gives 0, 1'000'000 gives 1'000'000'000.
TEST(ContainerDurationTest, UnderOneSecondOrAbsentIsZero) {
    // FFmpeg's mark for an unknown time is the lowest int64_t, which must not be multiplied as if
    // it were a length.
    EXPECT_EQ(containerDuration(AV_NOPTS_VALUE), 0);
    EXPECT_EQ(containerDuration(-1), 0);
    EXPECT_EQ(containerDuration(0), 0);
    EXPECT_EQ(containerDuration(900'000), 0);
    EXPECT_EQ(containerDuration(999'999), 0);
    EXPECT_EQ(containerDuration(1'000'000), 1'000'000'000);
    // Two hours: neither the argument nor the result fits in 32 bits.
    EXPECT_EQ(containerDuration(7'200'000'000), 7'200'000'000'000);
}

}  // namespace
}  // namespace lorvane
