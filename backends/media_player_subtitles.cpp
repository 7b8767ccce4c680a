// Subtitle files opened from anywhere and the secondary track, on the engine bridge.
#include "backends/media_player.h"
#include "engine/media_controller.h"
#include "engine/subtitle_stream.h"
#include "subtitles/external_subtitle_stream.h"

namespace lorvane {

namespace {

// Track changes wait for a pause; playback goes on afterwards as it was.
void whilePaused(MediaController& controller, const std::function<void()>& change) {
    const bool playing = controller.state() == MediaController::Playing;
    if (playing) {
        controller.pause();
    }
    change();
    if (playing) {
        controller.play();
    }
}

}  // namespace

void MediaPlayer::addSubtitleFile(const std::string& path) {
    enqueue([path](MediaController& controller) {
        const auto tracks = ExternalSubtitleStream::read(path);
        if (!tracks || tracks->empty()) {
            return;
        }
        const int first = controller.addSubtitleStreams(
            std::vector<std::shared_ptr<SubtitleStream>>(tracks->begin(), tracks->end()));
        whilePaused(controller, [&] { controller.setSubtitleStream(first); });
    });
}

int MediaPlayer::secondarySubtitleStream() {
    const auto controller = mediaController();
    return controller ? controller->secondarySubtitleStream() : -1;
}

void MediaPlayer::setSecondarySubtitleStream(int index) {
    enqueue([index](MediaController& controller) {
        whilePaused(controller, [&] { controller.setSecondarySubtitleStream(index); });
    });
}

}  // namespace lorvane
