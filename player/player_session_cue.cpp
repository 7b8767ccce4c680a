// The tracks of a song that a CUE sheet splits, as PlayerSession steps through them.
#include "player/player_session.h"

namespace lorvane {

MediaFile PlayerSession::nowPlaying() const {
    const auto file = currentItem();
    if (!file) {
        return {};
    }
    return cueAlbum_ && cueTrack_ >= 0 ? cueAlbum_->describe(*file, cueTrack_) : *file;
}

void PlayerSession::selectCueTrack(int track) {
    if (!cueAlbum_ || !mediaFileLoaded_ || track < 0 ||
        static_cast<std::size_t>(track) >= cueAlbum_->tracks().size()) {
        return;
    }
    const double position =
        cueAlbum_->tracks()[static_cast<std::size_t>(track)].position / cueAlbum_->duration();
    jumpTo(position);
    // Reports from before the move would take the track back: they count again once the back
    // end reports the place moved to (its feedback after every move).
    cueJumpTarget_ = track;
    followCueTrack(position, true);
}

// From the track playing as last known, not from the back end's position, which lags behind a
// move that is still under way (Next pressed twice quickly goes two tracks on).
bool PlayerSession::stepCueTrack(bool forward) {
    if (!cueAlbum_ || !mediaPlayer_) {
        return false;
    }
    const int current =
        cueTrack_ >= 0
            ? cueTrack_
            : cueAlbum_->trackAt(safeFraction(mediaPlayer_->position()) * cueAlbum_->duration());
    const int target = current + (forward ? 1 : -1);
    if (target < 0 || static_cast<std::size_t>(target) >= cueAlbum_->tracks().size()) {
        return false;
    }
    selectCueTrack(target);
    return true;
}

void PlayerSession::followCueTrack(double position, bool moved) {
    if (!cueAlbum_) {
        return;
    }
    const int track = cueAlbum_->trackAt(safeFraction(position) * cueAlbum_->duration());
    if (!moved && cueJumpTarget_) {
        if (track != *cueJumpTarget_) {
            return;
        }
        cueJumpTarget_.reset();
    }
    if (track == cueTrack_) {
        return;
    }
    cueTrack_ = track;
    const MediaFile now = nowPlaying();
    tell([&](PlayerSessionListener& listener) { listener.cueTrackChanged(now, track); });
}

}  // namespace lorvane
