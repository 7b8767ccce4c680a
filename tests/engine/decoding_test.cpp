/*
 * Decodes packets into sound blocks and pictures and checks the nanosecond position given to each.
 * The fixture opens a clip, keeps its context and reads packets from it in file order, and the
 * tests pass them to the stream's decode calls. A sound packet is passed again until no block
 * comes back, a video packet once. position() describes the latest frame, so it is read straight
 * after each one.
 */
#include <gtest/gtest.h>

#include "engine/format_context.h"
#include "engine/frame.h"
#include "engine/media_stream.h"
#include "engine/packet.h"
#include "support/test_media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace lorvane {
namespace {

// Ticks times the time base, in nanoseconds: 3,600,000 * 1001 / 30,000 = 120,120 s. Negative and
// missing timestamps both become 0.
TEST(TimestampTest, Rule) {
    struct Case {
        int64_t timestamp;
        AVRational timeBase;
        int64_t nanoseconds;
    };
    for (const Case& c : {
             Case{90'000, {1, 90'000}, 1'000'000'000},
             Case{1, {1, 3}, 333'333'333},  // truncated, not rounded
             Case{-1, {1, 1000}, 0},
             Case{AV_NOPTS_VALUE, {1, 1000}, 0},
             Case{0, {1, 48'000}, 0},
             // Ten hours at a microsecond time base: the plain product would overflow.
             Case{36'000'000'000, {1, 1'000'000}, 36'000'000'000'000},
             Case{3'600'000, {1001, 30'000}, 120'120'000'000'000},
         }) {
        EXPECT_EQ(timestampToNanoseconds(c.timestamp, c.timeBase), c.nanoseconds)
            << c.timestamp << " at " << c.timeBase.num << "/" << c.timeBase.den;
    }
}

class DecodingTest : public testing::Test {
  protected:
    // Replaces context_, so packets read afterwards come from this clip. A clip that cannot be
    // opened records a failure and gives null; a missing stream makes at(0) throw.
    std::shared_ptr<MediaStream> open(const char* name, bool video) {
        context_ = FormatContext::open(test::mediaPath(name));
        if (!context_ || !context_->findStreams()) {
            ADD_FAILURE() << name;
            return {};
        }
        return video ? context_->videoStreams().at(0) : context_->audioStreams().at(0);
    }
    // Reads forward only and discards packets of other streams on the way. Null means that reading
    // ended, whether at the end of the file or on an error.
    std::shared_ptr<Packet> nextPacketOf(const MediaStream& stream) {
        int error = 0;
        while (auto packet = context_->readPacket(error)) {
            if (packet->get()->stream_index == stream.index()) {
                return packet;
            }
        }
        return {};
    }
    std::shared_ptr<FormatContext> context_;
};

TEST_F(DecodingTest, APacketOfThreeBlocksGivesThreeConsecutivePositions) {
    const auto audio = open("adts.aac", false);
    // Three ADTS frames in one packet: the decoder delivers them as three blocks.
    std::vector<uint8_t> bytes;
    std::shared_ptr<Packet> first;
    for (int i = 0; i < 5 && !first; ++i) {
        first = nextPacketOf(*audio);  // skip the encoder's priming frames
    }
    for (int i = 0; i < 3; ++i) {
        auto packet = i == 0 ? first : nextPacketOf(*audio);
        // Each ADTS frame carries its own header, so frames laid end to end still form a valid
        // stream.
        bytes.insert(bytes.end(), packet->get()->data, packet->get()->data + packet->get()->size);
    }
    auto combined = Packet::create();
    ASSERT_EQ(av_new_packet(combined->get(), static_cast<int>(bytes.size())), 0);
    std::copy(bytes.begin(), bytes.end(), combined->get()->data);
    // Copies the timestamps and other properties but not the data. It has to follow av_new_packet,
    // which resets those fields.
    av_packet_copy_props(combined->get(), first->get());
    const int64_t start = first->get()->dts;
    const AVRational timeBase = audio->stream()->time_base;
    // Length of one block in stream ticks: 1024 samples at 48 kHz last about 21.33 ms, which would
    // be 1024 ticks at a time base of 1/48000.
    const auto blockTicks = static_cast<int64_t>((1024.0 / 48000) / av_q2d(timeBase));

    std::vector<int64_t> positions;
    // Starts as true so that the checks below prove decodeAudio clears it.
    bool error = true;
    while (auto block = audio->decodeAudio(*combined, error)) {
        EXPECT_FALSE(error);
        EXPECT_EQ(block->get()->nb_samples, 1024);
        positions.push_back(audio->position());
    }
    EXPECT_FALSE(error);
    // The packet has a single timestamp, so the second and third positions must be advanced by the
    // length of the blocks before them.
    EXPECT_EQ(positions,
              (std::vector<int64_t>{timestampToNanoseconds(start, timeBase),
                                    timestampToNanoseconds(start + blockTicks, timeBase),
                                    timestampToNanoseconds(start + 2 * blockTicks, timeBase)}));
}

TEST_F(DecodingTest, ABadAudioPacketReportsOnceAndIsNotRetried) {
    const auto audio = open("adts.aac", false);
    auto garbage = Packet::create();
    ASSERT_EQ(av_new_packet(garbage->get(), 64), 0);
    std::fill(garbage->get()->data, garbage->get()->data + 64, 0xff);
    testing::internal::CaptureStderr();
    bool error = false;
    EXPECT_EQ(audio->decodeAudio(*garbage, error), nullptr);
    EXPECT_TRUE(error);
    // The second call with the same packet reports no error, so a loop that repeats until null,
    // like the one above, moves on to the next packet.
    EXPECT_EQ(audio->decodeAudio(*garbage, error), nullptr);
    EXPECT_FALSE(error);
    const std::string written = testing::internal::GetCapturedStderr();
    // rfind with position 0 matches only at the start, so this checks the prefix; the single
    // newline below shows that two calls wrote one line.
    EXPECT_EQ(written.rfind("decode audio frame failed (", 0), 0u) << written;
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
}

TEST_F(DecodingTest, VideoPicturesAreStampedFromTheirPackets) {
    const auto video = open("audio_video.mkv", true);
    std::vector<int64_t> positions;
    while (auto packet = nextPacketOf(*video)) {
        bool error = true;
        // No picture is not a failure: a decoder may need more packets before it delivers, so
        // error is checked either way.
        if (video->decodeVideo(*packet, error)) {
            positions.push_back(video->position());
        }
        EXPECT_FALSE(error);
    }
    // Of about 75 pictures a few may be missing, because the loop ends with the last packet and
    // does not drain the decoder.
    ASSERT_GE(positions.size(), 70u);  // 3 s at 25 pictures per second
    // The muxer may start the clip a little after 0; pictures follow 40 ms apart.
    EXPECT_LT(positions[0], 100'000'000);
    EXPECT_EQ(positions[1] - positions[0], 40'000'000);
    // 25 steps of 40 ms make exactly one second, so rounding must not build up.
    EXPECT_EQ(positions[25] - positions[0], 1'000'000'000);
}

TEST_F(DecodingTest, OutputSampleFormats) {
    const auto audio = open("audio_only.m4a", false);  // stereo
    AVCodecContext* decoder = audio->codecContext();
    const AVSampleFormat saved = decoder->sample_fmt;
    struct Case {
        AVSampleFormat decoded, output;
    };
    for (const Case& c :
         {Case{AV_SAMPLE_FMT_U8, AV_SAMPLE_FMT_S16}, Case{AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16},
          Case{AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_S16}, Case{AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLT},
          Case{AV_SAMPLE_FMT_DBL, AV_SAMPLE_FMT_S16}, Case{AV_SAMPLE_FMT_S64, AV_SAMPLE_FMT_S16},
          Case{AV_SAMPLE_FMT_U8P, AV_SAMPLE_FMT_S16P}, Case{AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S16P},
          Case{AV_SAMPLE_FMT_S32P, AV_SAMPLE_FMT_S16P},
          Case{AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLTP},
          Case{AV_SAMPLE_FMT_DBLP, AV_SAMPLE_FMT_S16P}}) {
        // Only the format field is changed and nothing is decoded, so one clip serves for all
        // formats. Float and signed 16-bit stay, the rest become signed 16-bit, and planar stays
        // planar.
        decoder->sample_fmt = c.decoded;
        EXPECT_EQ(audio->outputSampleFormat(), c.output) << av_get_sample_fmt_name(c.decoded);
        // The clip is stereo: planar sound has a plane per channel, interleaved sound has one in
        // total.
        EXPECT_EQ(audio->planeCount(), av_sample_fmt_is_planar(c.output) ? 2 : 1);
    }
    // Puts the decoder's real format back before the stream is released.
    decoder->sample_fmt = saved;
}

}  // namespace
}  // namespace lorvane
