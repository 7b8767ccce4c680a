/*
 * Plays a test clip through a MediaController whose sound goes to a WAV file and whose pictures
 * pass through a log, so that tests can examine both. playClip moves to the start, plays, lends
 * the controller to the callback, waits for Finished and then collects the results. sound() has to
 * come after any use of the controller, because it gives the controller up before reading the
 * file.
 */
#include "played_clip.h"

#include <gtest/gtest.h>

#include "output/audio_graph.h"
#include "output/null_video_render.h"
#include "output/wav_audio_sink.h"
#include "support/eventually.h"
#include "support/test_media.h"

namespace lorvane::test {

// Members initialise in declaration order, so wav, states and log exist before the controller that
// is built from them.
RecordedPlayback::RecordedPlayback(const std::string& name)
    : wav((scratchFolder("sound") / "out.wav").string()),
      log(std::make_shared<PresentLog>(std::make_shared<NullVideoRender>())),
      controller(std::make_shared<MediaController>(
          mediaPath(name), nullptr, states.callback(), nullptr,
          std::make_shared<AudioGraph>(std::make_unique<WavAudioSink>(wav, true)), log, nullptr)) {
    EXPECT_TRUE(controller->load()) << name;
    auto* engine = controller.get();
    log->setClocks([engine] { return engine->presentedPictureNanoseconds(); },
                   [engine] { return engine->audioPlayingNanoseconds(); });
}

bool RecordedPlayback::pictureReached(double seconds) {
    return eventually([&] {
        const auto rows = log->rows();
        return !rows.empty() && rows.back().picture >= seconds * 1e9;
    });
}

bool RecordedPlayback::soundReached(double seconds) {
    return eventually([&] { return controller->audioPlayingNanoseconds() >= seconds * 1e9; });
}

int64_t RecordedPlayback::lastPicture() {
    const auto rows = log->rows();
    return rows.empty() ? -1 : rows.back().picture;
}

WavRecording RecordedPlayback::sound() {
    controller.reset();
    // The clocks captured a raw pointer to the engine, which must not be called once the
    // controller is released.
    log->setClocks({}, {});
    return readWav(wav);
}

PlayedClip playClip(const std::string& name,
                    const std::function<void(MediaController&)>& whilePlaying) {
    RecordedPlayback playback(name);
    playback.controller->seekFrame(0);
    playback.controller->play();
    if (whilePlaying) {
        whilePlaying(*playback.controller);
    }
    EXPECT_TRUE(playback.states.waitFor(MediaController::Finished)) << name;
    auto sound = playback.sound();
    return {playback.log->rows(), std::move(sound)};
}

}  // namespace lorvane::test
