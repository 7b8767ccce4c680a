/*
 * Turns tracks, subtitle streams, chapters and presets into what a selection list shows, and finds
 * which row is the current one. Rows keep the order of their source, so a row's index is the
 * source's index, except for subtitles, where the leading row shifts the streams by one.
 * playingRow and matchingPreset return -1 for no match, which SelectionList takes as no check
 * mark. An index from matchingPreset holds only for the vector passed to it, so search the same
 * sorted vector that is shown.
 */
#include "player/screens/selection_rows.h"

#include <algorithm>
#include <cmath>

#include "player/screens/screen_text.h"
#include "player/screens/time_split.h"
#include "player/track_names.h"

namespace lorvane {

namespace {

// The descriptions may be fewer than the tracks; a track beyond their end gets an empty detail.
QString detailOf(const std::vector<StreamDescription>& descriptions, std::size_t index) {
    return index < descriptions.size() ? trackDetail(descriptions[index]) : QString();
}

}  // namespace

std::vector<SelectionRow> audioTrackRows(unsigned count,
                                         const std::vector<StreamDescription>& descriptions) {
    std::vector<SelectionRow> rows;
    for (unsigned i = 0; i < count; ++i) {
        rows.push_back(
            {QString::asprintf("Track %d", static_cast<int>(i)), detailOf(descriptions, i)});
    }
    return rows;
}

std::vector<SelectionRow> subtitleRows(const std::vector<std::string>& streams,
                                       const std::vector<StreamDescription>& descriptions) {
    std::vector<SelectionRow> rows{{screenText("No Subtitles"), {}}};
    // Stream i becomes row i + 1, so an unnamed stream 0 reads "Subtitles 1".
    for (std::size_t i = 0; i < streams.size(); ++i) {
        QString name = QString::fromStdString(streams[i]);
        if (name.isEmpty()) {
            name = screenText("Subtitles %1").arg(i + 1);
        }
        rows.push_back({name, detailOf(descriptions, i)});
    }
    return rows;
}

std::vector<SelectionRow> chapterRows(const std::vector<Chapter>& chapters) {
    std::vector<SelectionRow> rows;
    for (const auto& chapter : chapters) {
        // Rounding carries upward: a start of 3599.6 seconds shows as 01:00:00.
        const auto time = splitTime(chapter.start);
        rows.push_back(
            {QString::fromStdString(chapter.title),
             QString::asprintf("%02u:%02u:%02u", time.hours, time.minutes, time.seconds)});
    }
    return rows;
}

std::vector<SelectionRow> cueTrackRows(const std::vector<CueTrack>& tracks) {
    std::vector<SelectionRow> rows;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        QString title = QString::fromStdString(tracks[i].title);
        if (title.isEmpty()) {
            title = screenText("Track %1").arg(i);
        }
        const auto time = splitTime(tracks[i].position);
        rows.push_back({title, QString::asprintf("%02d:%02d:%02d", static_cast<int>(time.hours),
                                                 static_cast<int>(time.minutes),
                                                 static_cast<int>(time.seconds))});
    }
    return rows;
}

namespace {

template <typename Row, typename Start>
int lastStartingBy(const std::vector<Row>& rows, double seconds, Start start) {
    // The whole list is scanned and the last match in list order wins, so the rows should be in
    // order of time. With starts 0, 60 and 120, a position of 59.96 reaches 60.01 with the
    // allowance and gives row 1.
    int playing = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A position reported a hair before a start still counts as there.
        if (start(rows[i]) <= seconds + 0.05) {
            playing = static_cast<int>(i);
        }
    }
    return playing;
}

}  // namespace

int playingRow(const std::vector<Chapter>& chapters, double seconds) {
    return lastStartingBy(chapters, seconds, [](const Chapter& each) { return each.start; });
}

int playingRow(const std::vector<CueTrack>& tracks, double seconds) {
    return lastStartingBy(tracks, seconds, [](const CueTrack& each) { return each.position; });
}

int matchingPreset(const std::vector<EqualizerPreset>& presets, const std::vector<float>& gains) {
    for (std::size_t i = 0; i < presets.size(); ++i) {
        bool same = gains.size() == presets[i].gains.size();
        for (std::size_t band = 0; same && band < gains.size(); ++band) {
            same = std::abs(gains[band] - presets[i].gains[band]) < 0.05f;
        }
        if (same) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString presetTitle(const EqualizerPreset& preset) {
    return screenText(preset.title);
}

std::vector<EqualizerPreset> sortedPresets() {
    // Sorting works on a local vector and needs at least the first preset to be there. The order
    // follows the translated titles, so it can differ between languages, and equal titles keep
    // their given order.
    std::vector<EqualizerPreset> presets = equalizerPresets();
    // The first preset is "Default", which keeps its place.
    std::stable_sort(presets.begin() + 1, presets.end(), [](const auto& a, const auto& b) {
        return QString::compare(presetTitle(a), presetTitle(b)) < 0;
    });
    return presets;
}

}  // namespace lorvane
