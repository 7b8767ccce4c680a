/*
 * Treats one long file as an album by looking up playback positions in the track starts of its CUE
 * sheet. The factory refuses unsuitable files, and the navigation methods both build on the same
 * position lookup. Describing a track overlays its details on a copy of the file's record.
 */
#include "player/cue_album.h"

#include <cmath>

namespace lorvane {

std::optional<CueAlbum> CueAlbum::of(MediaPlayerProtocol& player) {
    if (!player.hasCueSheet()) {
        return std::nullopt;
    }
    auto tracks = player.cueSheet();
    const double duration = player.duration();
    if (tracks.size() < 2 || !std::isfinite(duration) || duration <= 0) {
        return std::nullopt;
    }
    return CueAlbum(std::move(tracks), duration);
}

CueAlbum::CueAlbum(std::vector<CueTrack> tracks, double duration)
    : tracks_(std::move(tracks)), duration_(duration) {}

int CueAlbum::trackAt(double seconds) const {
    // Keeps the last match, which relies on the starts being in ascending order. With starts at 0,
    // 180 and 400, position 179.96 plus 0.05 passes 180 and gives track 1.
    int found = 0;
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        // A reported position lands a little before a track's exact start.
        if (tracks_[i].position <= seconds + 0.05) {
            found = static_cast<int>(i);
        }
    }
    return found;
}

std::optional<double> CueAlbum::nextStart(double seconds) const {
    const auto next = static_cast<std::size_t>(trackAt(seconds) + 1);
    return next < tracks_.size() ? std::optional(tracks_[next].position) : std::nullopt;
}

std::optional<double> CueAlbum::previousStart(double seconds) const {
    // Goes to the track before the current one, not to the current one's start: with those starts,
    // 200 seconds gives 0.
    const int current = trackAt(seconds);
    return current > 0 ? std::optional(tracks_[current - 1].position) : std::nullopt;
}

MediaFile CueAlbum::describe(const MediaFile& file, int track) const {
    MediaFile described = file;
    // An index outside the sheet returns the file's record unchanged.
    if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) {
        return described;
    }
    const CueTrack& entry = tracks_[static_cast<std::size_t>(track)];
    // Reads the file's title, because the copy's title is about to become the track's.
    if (!described.album || described.album->empty()) {
        described.album = file.title;
    }
    if (!entry.title.empty()) {
        described.title = entry.title;
    }
    if (!entry.performer.empty()) {
        described.artist = entry.performer;
    }
    described.albumTrackNumber = track + 1;
    described.albumTrackCount = static_cast<int>(tracks_.size());
    return described;
}

}  // namespace lorvane
