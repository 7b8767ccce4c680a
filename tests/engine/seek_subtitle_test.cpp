// Embedded subtitle lines read while a move primes the pictures and the sound are kept for play.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/format_context.h"
#include "engine/media_controller.h"
#include "engine/media_stream.h"
#include "engine/subtitle_render.h"
#include "output/audio_graph.h"
#include "output/null_audio_sink.h"
#include "output/null_video_render.h"
#include "subtitles/subtitle_tracks.h"
#include "support/state_recorder.h"
#include "support/test_media.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane {
namespace {

// Keeps every text it is asked to show.
class ShownTexts : public SubtitleRender {
  public:
    void setText(const std::string& text) override {
        std::lock_guard guard(lock_);
        text_ = text;
    }
    void show() override {
        std::lock_guard guard(lock_);
        shown_.push_back(text_);
    }
    void hide() override {}
    std::vector<std::string> shown() {
        std::lock_guard guard(lock_);
        return shown_;
    }

  private:
    std::mutex lock_;
    std::string text_;
    std::vector<std::string> shown_;
};

bool contains(const std::vector<std::string>& texts, const std::string& word) {
    for (const auto& text : texts) {
        if (text.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The line starts with the key picture the move lands on; the decoder holds its first pictures
// back (B-pictures), so the line is read before the picture is shown.
TEST(SeekSubtitleTest, ALineStartingAtTheTargetIsShown) {
    test::StateRecorder states;
    auto texts = std::make_shared<ShownTexts>();
    MediaController controller(test::mediaPath("seek_subtitles.mkv"), nullptr, states.callback(),
                               nullptr,
                               std::make_shared<AudioGraph>(std::make_unique<NullAudioSink>()),
                               std::make_shared<NullVideoRender>(), texts);
    const SubtitleTracks subtitles;
    ASSERT_TRUE(controller.load(&subtitles));
    ASSERT_EQ(controller.subtitleStreams().size(), 1u);
    controller.setSubtitleStream(0);
    const AVStream* pictures = controller.videoStream()->stream();
    const int64_t keyPicture =
        3'000'000'000 + timestampToNanoseconds(pictures->start_time, pictures->time_base);
    controller.seekFrame(
        static_cast<double>(keyPicture) /
        static_cast<double>(containerDuration(controller.formatContext()->context()->duration)));
    controller.play();
    ASSERT_TRUE(states.waitFor(MediaController::Finished));
    const auto shown = texts->shown();
    EXPECT_FALSE(contains(shown, "Before the move"));
    EXPECT_TRUE(contains(shown, "With the key picture"));
    EXPECT_TRUE(contains(shown, "Later on"));
}

}  // namespace
}  // namespace lorvane
