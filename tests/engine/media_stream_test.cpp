/*
 * Checks when prepare() gives a stream a converter: a resampler for sound, a scaler for pictures.
 * Each test opens a clip with its streams found, calls prepare() and looks at the converter, where
 * null means that the decoder's output is used as it is.
 */
#include "engine/media_stream.h"

#include <gtest/gtest.h>

#include "engine/format_context.h"
#include "engine/resampler.h"
#include "support/test_media.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace lorvane {
namespace {

std::shared_ptr<FormatContext> openClip(const char* name) {
    auto context = FormatContext::open(test::mediaPath(name));
    if (!context || !context->findStreams()) {
        ADD_FAILURE() << "cannot open " << name;
        return {};
    }
    return context;
}

TEST(MediaStreamTest, FloatPlanarAudioPassesThroughUnconverted) {
    const auto context = openClip("audio_only.m4a");
    const auto& audio = context->audioStreams().at(0);
    EXPECT_EQ(audio->codecContext()->sample_fmt, AV_SAMPLE_FMT_FLTP);
    EXPECT_EQ(audio->outputSampleFormat(), AV_SAMPLE_FMT_FLTP);
    // Planar sound keeps one plane per channel, so two here stands for stereo.
    EXPECT_EQ(audio->planeCount(), 2);
    EXPECT_TRUE(audio->prepare());
    EXPECT_EQ(audio->resampler(), nullptr);
}

TEST(MediaStreamTest, UnsignedEightBitBecomesSigned16Interleaved) {
    const auto context = openClip("unsigned_8bit.wav");
    const auto& audio = context->audioStreams().at(0);
    EXPECT_EQ(audio->codecContext()->sample_fmt, AV_SAMPLE_FMT_U8);
    EXPECT_EQ(audio->outputSampleFormat(), AV_SAMPLE_FMT_S16);
    // Interleaved samples share a single plane, whatever the number of channels.
    EXPECT_EQ(audio->planeCount(), 1);
    EXPECT_TRUE(audio->prepare());
    ASSERT_NE(audio->resampler(), nullptr);
    EXPECT_EQ(audio->resampler()->outputFormat(), AV_SAMPLE_FMT_S16);
    // Only the sample format changes; the rate stays as it was.
    EXPECT_EQ(audio->resampler()->inputRate(), audio->resampler()->outputRate());
    // Idempotent: the same converter stays.
    const auto first = audio->resampler();
    EXPECT_TRUE(audio->prepare());
    EXPECT_EQ(audio->resampler(), first);
}

TEST(MediaStreamTest, OnlyNonPlanarYuvPicturesGetAScaler) {
    const auto yuv = openClip("audio_video.mkv");
    // at() throws if the clip has no video stream, so the plain [0] below is in range.
    ASSERT_TRUE(yuv->videoStreams().at(0)->prepare());
    EXPECT_EQ(yuv->videoStreams()[0]->scaler(), nullptr);

    const auto rgb = openClip("rgb_video.nut");
    ASSERT_TRUE(rgb->videoStreams().at(0)->prepare());
    EXPECT_NE(rgb->videoStreams()[0]->scaler(), nullptr);
}

}  // namespace
}  // namespace lorvane
