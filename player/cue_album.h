#pragma once

#include <optional>
#include <vector>

#include "backends/media_player_protocol.h"
#include "library/media_file.h"

namespace lorvane {

// A song file that a CUE sheet splits into album tracks, as the player steps through it: which
// track plays at a moment, where the next and the previous one start, and how each is named.
class CueAlbum {
  public:
    // The tracks the back end found for its file, in sheet order; nothing without at least two,
    // or without a length to place them in.
    static std::optional<CueAlbum> of(MediaPlayerProtocol& player);

    CueAlbum(std::vector<CueTrack> tracks, double duration);

    const std::vector<CueTrack>& tracks() const { return tracks_; }
    double duration() const { return duration_; }
    // The track that plays at `seconds`: the last one starting by then (the first before it).
    int trackAt(double seconds) const;
    // Where the track after or before the one at `seconds` starts; nothing past either end.
    std::optional<double> nextStart(double seconds) const;
    std::optional<double> previousStart(double seconds) const;
    // The file's record as the track: its title, performer (else the sheet's file artist) and
    // number; the album keeps the file's album, else takes the file's own title.
    MediaFile describe(const MediaFile& file, int track) const;

  private:
    std::vector<CueTrack> tracks_;
    double duration_;
};

}  // namespace lorvane
