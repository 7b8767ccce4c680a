// Subtitle tracks added while a file is open, and the secondary track of MediaController.
#include "engine/media_controller.h"
#include "engine/subtitle_composer.h"
#include "engine/subtitle_message.h"
#include "engine/subtitle_stream.h"
#include "engine/video_render.h"

namespace lorvane {

int MediaController::addSubtitleStreams(
    const std::vector<std::shared_ptr<SubtitleStream>>& streams) {
    std::lock_guard guard(lock_);
    if (streams.empty()) {
        return -1;
    }
    const auto first = static_cast<int>(subtitleStreams_.size());
    subtitleStreams_.insert(subtitleStreams_.end(), streams.begin(), streams.end());
    return first;
}

void MediaController::setSecondarySubtitleStream(int index) {
    std::lock_guard guard(lock_);
    if (state_ == Playing) {
        return;
    }
    std::shared_ptr<SubtitleStream> chosen;
    if (index >= 0 && static_cast<std::size_t>(index) < subtitleStreams_.size()) {
        chosen = subtitleStreams_[static_cast<std::size_t>(index)];
    }
    // The current track is drawn once, as itself.
    if (chosen == subtitleStream_) {
        chosen.reset();
    }
    secondarySubtitleStream_ = chosen;
    if (chosen) {
        chosen->resetQueue();
        chosen->seek(unlockedPositionNanoseconds());
    }
    if (videoRender_) {
        videoRender_->setSecondarySubtitleComposer(chosen ? chosen->composer() : nullptr);
    }
}

int MediaController::secondarySubtitleStream() {
    std::lock_guard guard(lock_);
    for (std::size_t i = 0; i < subtitleStreams_.size(); ++i) {
        if (secondarySubtitleStream_ && subtitleStreams_[i] == secondarySubtitleStream_) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// On the reading thread: the secondary track's packets are decoded at once into what draws
// them; nothing of it goes through the clock or the text output.
void MediaController::routeSecondarySubtitle(const std::shared_ptr<Packet>& packet) {
    std::shared_ptr<SubtitleMessage> decoded;
    if (secondarySubtitleStream_->pushPacket(packet, true)) {
        secondarySubtitleStream_->nextMessage(decoded);
    }
}

void MediaController::seekSecondarySubtitle(int64_t position) {
    if (secondarySubtitleStream_) {
        secondarySubtitleStream_->seek(position);
    }
}

}  // namespace lorvane
