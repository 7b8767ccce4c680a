#pragma once

#include <array>

#include <QColor>
#include <QFont>
#include <QString>

#include "subtitles/subtitle_style.h"

namespace lorvane {

class SubtitleLabel;

// How the user wants subtitles drawn, as stored in the defaults.
struct SubtitleSettings {
    static constexpr int kMinimumFontSize = 12;
    static constexpr int kMaximumFontSize = 32;

    QColor textColour = Qt::white;
    QColor borderColour = Qt::black;
    int fontSize = 24;  // points
    // The user's colours and size replace an ASS script's own styles too.
    bool overrideAssStyles = false;
    int position = SubtitleStyle::kLowestPosition;  // where the bottom lines stand

    static SubtitleSettings stored();
    static void storeTextColour(const QColor& colour);
    static void storeBorderColour(const QColor& colour);
    static void storeFontSize(int points);
    static void storeOverrideAssStyles(bool override);
    // Clamped to the picture; returns what was stored.
    static int storePosition(int position);
    // The drawing core's terms for these settings.
    SubtitleStyle style() const;
    // Hands the stored settings to the drawing core; every store does it too.
    static void publish();
};

// One colour the user may pick, and its name (what a screen reader says for it).
struct SubtitleColour {
    QColor colour;
    const char* name;
};

// The sixteen colours offered for subtitles, in the order the picker lists them.
const std::array<SubtitleColour, 16>& subtitleColours();

// The row of `colour` among subtitleColours() (compared by red, green and blue), or -1.
int subtitleColourRow(const QColor& colour);

// The subtitle font at `points`.
QFont subtitleFont(int points);

// Gives `label` the colours and font of `settings`.
void applySubtitleSettings(SubtitleLabel& label, const SubtitleSettings& settings);

}  // namespace lorvane
