#include "player/forced_subtitles.h"

#include <gtest/gtest.h>

#include "engine/format_context.h"
#include "engine/media_stream.h"
#include "support/test_media.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane {
namespace {

TEST(ForcedSubtitlesTest, FirstForcedTrackInTheSoundsLanguage) {
    const std::vector<StreamDescription> tracks = {
        {"eng", "Full"}, {"ger", "", true}, {"eng", "English (forced)"}, {"en", "", true}};
    struct Case {
        const char* sound;
        int forced;
    };
    for (const Case c : {Case{"eng", 2}, Case{"en-GB", 2}, Case{"ger", 1}, Case{"deu", 1},
                         Case{"fre", -1}, Case{"", -1}}) {
        EXPECT_EQ(forcedSubtitleStream(tracks, {c.sound, ""}), c.forced) << c.sound;
    }
    EXPECT_EQ(forcedSubtitleStream({{"eng", "Full"}}, {"eng", ""}), -1);
}

// The container's own flag reaches the description the choice is made from.
TEST(ForcedSubtitlesTest, TheContainersFlagIsRead) {
    const auto context = FormatContext::open(test::mediaPath("forced_track.mkv"));
    ASSERT_TRUE(context && context->findStreams());
    std::vector<StreamDescription> subtitles;
    for (const auto& stream : context->subtitleStreams()) {
        subtitles.push_back(describeStream(stream->stream()));
    }
    ASSERT_EQ(subtitles.size(), 2u);
    EXPECT_FALSE(subtitles[0].forced);
    EXPECT_TRUE(subtitles[1].forced);
    EXPECT_EQ(
        forcedSubtitleStream(subtitles, describeStream(context->audioStreams().front()->stream())),
        1);
}

}  // namespace
}  // namespace lorvane
