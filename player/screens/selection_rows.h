#pragma once

#include <string>
#include <vector>

#include <QString>

#include "backends/media_player_protocol.h"
#include "player/equalizer_presets.h"

namespace lorvane {

// One row of a selection list: its text and a detail on the right (a time, a track's language and
// title).
struct SelectionRow {
    QString text;
    QString detail;
    bool operator==(const SelectionRow&) const = default;
};

// "Track 0", "Track 1", ...: the audio tracks are numbered from 0, as the engine counts them.
// Their descriptions, where given, are the rows' details (see trackDetail).
std::vector<SelectionRow> audioTrackRows(unsigned count,
                                         const std::vector<StreamDescription>& descriptions = {});
// "No Subtitles" first, then the streams; an unnamed one is "Subtitles N", counting its row.
// Their descriptions, where given, are the rows' details.
std::vector<SelectionRow> subtitleRows(const std::vector<std::string>& streams,
                                       const std::vector<StreamDescription>& descriptions = {});
std::vector<SelectionRow> chapterRows(const std::vector<Chapter>& chapters);
std::vector<SelectionRow> cueTrackRows(const std::vector<CueTrack>& tracks);
// The row playing at `seconds`: the last chapter or track that starts at or before it; -1
// before the first.
int playingRow(const std::vector<Chapter>& chapters, double seconds);
int playingRow(const std::vector<CueTrack>& tracks, double seconds);

// The presets as the list shows them: "Default" first, the rest by their translated titles.
std::vector<EqualizerPreset> sortedPresets();
QString presetTitle(const EqualizerPreset& preset);
// The preset of `presets` whose gains `gains` are, to the tenth of a decibel the sliders show;
// -1 for a curve set by hand.
int matchingPreset(const std::vector<EqualizerPreset>& presets, const std::vector<float>& gains);

}  // namespace lorvane
