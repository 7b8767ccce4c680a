// Where playback starts and where a seek lands, in every common container: the first picture
// presented is the one at the target (or the file's first), and the sound heard starts with it.
// The test sound beeps at every whole second of its own, which tells where a recording of it
// starts.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/format_context.h"
#include "engine/frame.h"
#include "engine/media_stream.h"
#include "engine/packet.h"
#include "played_clip.h"
#include "support/media_contents.h"
#include "support/test_media.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane {
namespace {

constexpr double kPicture = 0.040;  // one picture at 25 per second
// Where a sound starts can be told to within a few ms of the beep's onset.
constexpr double kSoundSlack = 0.012;

double seconds(int64_t nanoseconds) {
    return static_cast<double>(nanoseconds) / 1e9;
}

// Seconds into the recording of the first beep.
double firstBeep(const test::WavRecording& wav) {
    for (std::size_t i = 0; i < wav.samples.size(); i += wav.channels) {
        if (std::fabs(wav.samples[i]) > 0.6f) {
            return static_cast<double>(i / wav.channels) / wav.sampleRate;
        }
    }
    return -1;
}

// The first sample of a decoded block, as a float.
float firstSample(const AVFrame& block, int index) {
    const uint8_t* data = block.extended_data[0];
    switch (static_cast<AVSampleFormat>(block.format)) {
        case AV_SAMPLE_FMT_FLT:
            return reinterpret_cast<const float*>(data)[index * block.ch_layout.nb_channels];
        case AV_SAMPLE_FMT_FLTP:
            return reinterpret_cast<const float*>(data)[index];
        case AV_SAMPLE_FMT_S16:
            return reinterpret_cast<const int16_t*>(data)[index * block.ch_layout.nb_channels] /
                   32768.0f;
        case AV_SAMPLE_FMT_S16P:
            return reinterpret_cast<const int16_t*>(data)[index] / 32768.0f;
        case AV_SAMPLE_FMT_S32P:
            return static_cast<float>(reinterpret_cast<const int32_t*>(data)[index] / 2147483648.0);
        default:
            ADD_FAILURE() << "sample format " << block.format;
            return 0;
    }
}

// The time (s, in the stream's clock) of the file's first beep, as FFmpeg decodes the file:
// where the sound's own second 0 lies, its encoder delay included.
double firstBeepInTheFile(const std::string& name) {
    const auto format = FormatContext::open(test::mediaPath(name));
    if (!format || !format->findStreams() || format->audioStreams().empty()) {
        return -1;
    }
    const auto audio = format->audioStreams().front();
    const AVRational base = audio->stream()->time_base;
    int error = 0;
    while (const auto packet = format->readPacket(error)) {
        if (packet->get()->stream_index != audio->index()) {
            continue;
        }
        const double packetStart = packet->get()->pts * av_q2d(base);
        int64_t done = 0;
        bool failed = false;
        while (const auto decoded = audio->decodeAudio(*packet, failed)) {
            const AVFrame& block = *decoded->get();
            const double start = block.pts != AV_NOPTS_VALUE
                                     ? block.pts * av_q2d(base)
                                     : packetStart + static_cast<double>(done) / block.sample_rate;
            for (int i = 0; i < block.nb_samples; ++i) {
                if (std::fabs(firstSample(block, i)) > 0.6f) {
                    return start + static_cast<double>(i) / block.sample_rate;
                }
            }
            done += block.nb_samples;
        }
    }
    return -1;
}

struct Landed {
    double start = 0;       // the container's first time (s)
    double firstBeep = 0;   // the file's first beep (s)
    double soundStart = 0;  // the sound stream's first time (s)
    double shownAtSeek = -1;
    std::vector<PresentLog::Row> rows;
    test::WavRecording sound;
};

// Moves a freshly loaded engine to `target` seconds from the container's start, plays a little
// more than a second and stops.
Landed seekAndPlay(const std::string& name, double target, bool pictures = true) {
    Landed landed;
    test::RecordedPlayback playback(name);
    auto& controller = *playback.controller;
    const AVFormatContext* context = controller.formatContext()->context();
    landed.start =
        context->start_time == AV_NOPTS_VALUE ? 0 : std::max<double>(context->start_time / 1e6, 0);
    landed.firstBeep = firstBeepInTheFile(name);
    const AVStream* sound = controller.audioStream()->stream();
    landed.soundStart = sound->start_time * av_q2d(sound->time_base);
    controller.seekFrame(target / (context->duration / 1e6));
    if (!playback.log->rows().empty()) {
        landed.shownAtSeek = seconds(playback.log->rows().front().picture);
    }
    if (target == 0) {
        EXPECT_LT(controller.position() * context->duration / 1e6, kPicture) << "clock at 0";
    }
    controller.play();
    const double until = landed.start + target + 1.3;
    EXPECT_TRUE(pictures ? playback.pictureReached(until) : playback.soundReached(until));
    controller.pause();
    landed.rows = playback.log->rows();
    landed.sound = playback.sound();
    return landed;
}

// Where the recorded sound starts (s in the file's time), knowing roughly where it should.
double recordedSoundStart(const Landed& landed, double expected) {
    const double beep = firstBeep(landed.sound);
    const double next = std::ceil(expected - landed.firstBeep - 0.1);
    return landed.firstBeep + next - beep;
}

class StartTest : public testing::TestWithParam<const char*> {};

// Recordings with one key picture, or a second one seconds in, start with their first picture
// and their first sound, and the clock reads 0 there.
TEST_P(StartTest, FirstPictureAndSoundArePresented) {
    const auto file = test::readMediaContents(test::mediaPath(GetParam()));
    ASSERT_FALSE(file.pictures.empty());
    const auto landed = seekAndPlay(GetParam(), 0);
    ASSERT_FALSE(landed.rows.empty());
    EXPECT_EQ(landed.rows.front().picture, file.pictures.front());
    EXPECT_GT(landed.rows.size(), 25u);
    EXPECT_NEAR(recordedSoundStart(landed, landed.soundStart), landed.soundStart, kSoundSlack);
}

INSTANTIATE_TEST_SUITE_P(Containers, StartTest,
                         testing::Values("one_key.ts", "one_key.m2ts", "one_key.flv", "one_key.mpg",
                                         "two_keys.ts", "two_keys.flv", "two_keys.mpg",
                                         "sparse_keys.mp4", "sparse_keys.mkv", "sparse_keys.webm",
                                         "sparse_keys.avi", "sparse_keys.ogv", "sparse_keys.nut",
                                         "sparse_keys.mxf"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

struct SeekCase {
    const char* name;
    double target;  // s from the container's start
};

class ExactSeekTest : public testing::TestWithParam<SeekCase> {};

// Key pictures 1.92 s apart (or one for the whole file): the picture shown at the seek and the
// first one played are the target's, none before it is shown, and the sound starts with it.
TEST_P(ExactSeekTest, LandsOnTheTarget) {
    const SeekCase& seek = GetParam();
    const auto landed = seekAndPlay(seek.name, seek.target);
    const double target = landed.start + seek.target;
    ASSERT_FALSE(landed.rows.empty());
    EXPECT_NEAR(landed.shownAtSeek, target, kPicture);
    const double first = seconds(landed.rows.front().picture);
    EXPECT_NEAR(first, target, kPicture);
    for (const auto& row : landed.rows) {
        ASSERT_GE(seconds(row.picture), first);
    }
    EXPECT_NEAR(recordedSoundStart(landed, first), first, kPicture + kSoundSlack);
}

INSTANTIATE_TEST_SUITE_P(
    ContainersAndTargets, ExactSeekTest,
    testing::Values(SeekCase{"sparse_keys.mkv", 0.5}, SeekCase{"sparse_keys.mkv", 2.62},
                    SeekCase{"sparse_keys.mkv", 4.3}, SeekCase{"sparse_keys.mp4", 0.5},
                    SeekCase{"sparse_keys.mp4", 4.3}, SeekCase{"sparse_keys.ts", 0.5},
                    SeekCase{"sparse_keys.ts", 2.62}, SeekCase{"sparse_keys.webm", 2.62},
                    SeekCase{"sparse_keys.ogv", 2.62}, SeekCase{"sparse_keys.avi", 2.62},
                    SeekCase{"sparse_keys.nut", 4.3}, SeekCase{"sparse_keys.mxf", 2.62},
                    SeekCase{"one_key.ts", 4.3}, SeekCase{"two_keys.mpg", 2.62},
                    SeekCase{"two_keys.flv", 4.3}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Sound alone: the recording starts at the target, whatever the container's blocks.
TEST(ExactSeekSoundTest, SoundAloneStartsAtTheTarget) {
    for (const double target : {1.3, 4.6}) {
        SCOPED_TRACE(target);
        const auto landed = seekAndPlay("sound_only_opus.mka", target, false);
        EXPECT_NEAR(recordedSoundStart(landed, target), target, 0.025);
    }
}

}  // namespace
}  // namespace lorvane
