/*
 * Carries the user's subtitle choices between the stored defaults, the drawing core and the label.
 * stored() reads them, style() turns them into the core's form, and publish() makes that the
 * current style. A store function writes one value, syncs the defaults and then publishes, so the
 * core reads the new value back from the store.
 */
#include "subtitles/subtitle_settings.h"

#include <algorithm>

#include "platform/defaults.h"
#include "platform/preference_keys.h"
#include "subtitles/subtitle_label.h"

namespace lorvane {

// The member initialisers in the struct serve as the fallback values, so they are stated in one
// place.
SubtitleSettings SubtitleSettings::stored() {
    SubtitleSettings settings;
    settings.textColour = Defaults::colour(kSubtitleTextColorPreference, settings.textColour);
    settings.borderColour = Defaults::colour(kSubtitleBorderColorPreference, settings.borderColour);
    settings.fontSize = Defaults::integer(kSubtitleFontSizePreference, settings.fontSize);
    settings.overrideAssStyles =
        Defaults::boolean(kSubtitleOverrideAssStylesPreference, settings.overrideAssStyles);
    // Clamped on reading too, since the stored number may lie outside the range. The highest
    // position is the lower bound: numbers grow towards the bottom of the picture.
    settings.position =
        std::clamp(Defaults::integer(kSubtitlePositionPreference, settings.position),
                   SubtitleStyle::kHighestPosition, SubtitleStyle::kLowestPosition);
    return settings;
}

namespace {

// Packs red into the top byte and alpha into the lowest, so opaque maroon (128, 0, 0) becomes
// 0x800000FF. Converting to RGB first covers colours held in another model, such as HSV.
uint32_t rgba(const QColor& colour) {
    const QColor c = colour.toRgb();
    return (static_cast<uint32_t>(c.red()) << 24) | (static_cast<uint32_t>(c.green()) << 16) |
           (static_cast<uint32_t>(c.blue()) << 8) | static_cast<uint32_t>(c.alpha());
}

}  // namespace

SubtitleStyle SubtitleSettings::style() const {
    SubtitleStyle style;
    style.textColour = rgba(textColour);
    style.borderColour = rgba(borderColour);
    style.fontSize = fontSize;
    style.overrideAssStyles = overrideAssStyles;
    style.position = position;
    return style;
}

void SubtitleSettings::publish() {
    // Everything is read again, not just the value that changed, because setCurrent() takes a
    // whole style.
    SubtitleStyle::setCurrent(stored().style());
}

void SubtitleSettings::storeOverrideAssStyles(bool override) {
    Defaults::setBoolean(kSubtitleOverrideAssStylesPreference, override);
    Defaults::sync();
    publish();
}

int SubtitleSettings::storePosition(int position) {
    // Clamped before it is stored, so the caller gets back the position really in use and can show
    // that one.
    position =
        std::clamp(position, SubtitleStyle::kHighestPosition, SubtitleStyle::kLowestPosition);
    Defaults::setInteger(kSubtitlePositionPreference, position);
    Defaults::sync();
    publish();
    return position;
}

void SubtitleSettings::storeTextColour(const QColor& colour) {
    Defaults::setColour(kSubtitleTextColorPreference, colour);
    Defaults::sync();
    publish();
}

void SubtitleSettings::storeBorderColour(const QColor& colour) {
    Defaults::setColour(kSubtitleBorderColorPreference, colour);
    Defaults::sync();
    publish();
}

void SubtitleSettings::storeFontSize(int points) {
    Defaults::setInteger(kSubtitleFontSizePreference, points);
    Defaults::sync();
    publish();
}

const std::array<SubtitleColour, 16>& subtitleColours() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. The order matters: subtitleColourRow() returns positions in this table.
    static const std::array<SubtitleColour, 16> colours = {{
        {QColor(255, 255, 255), "White"},
        {QColor(192, 192, 192), "Silver"},
        {QColor(128, 128, 128), "Gray"},
        {QColor(0, 0, 0), "Black"},
        {QColor(255, 0, 0), "Red"},
        {QColor(128, 0, 0), "Maroon"},
        {QColor(255, 255, 0), "Yellow"},
        {QColor(128, 128, 0), "Olive"},
        {QColor(0, 255, 0), "Lime"},
        {QColor(0, 128, 0), "Green"},
        {QColor(0, 255, 255), "Aqua"},
        {QColor(0, 128, 128), "Teal"},
        {QColor(0, 0, 255), "Blue"},
        {QColor(0, 0, 128), "Navy"},
        {QColor(255, 0, 255), "Fuchsia"},
        {QColor(128, 0, 128), "Purple"},
    }};
    return colours;
}

// Teal (0, 128, 128) gives row 11 whatever its alpha; (0, 128, 127) matches nothing and gives -1,
// as there is no search for the nearest colour.
int subtitleColourRow(const QColor& colour) {
    // Alpha plays no part: a stored colour is matched by its three bytes.
    const QColor rgb = colour.toRgb();
    const auto& colours = subtitleColours();
    for (std::size_t row = 0; row < colours.size(); ++row) {
        const QColor& candidate = colours[row].colour;
        if (candidate.red() == rgb.red() && candidate.green() == rgb.green() &&
            candidate.blue() == rgb.blue()) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

// If the family is not installed, Qt picks a substitute. The size must be above zero for
// setPointSize() to accept it.
QFont subtitleFont(int points) {
    QFont font(QStringLiteral("Open Sans"));
    font.setWeight(QFont::DemiBold);
    font.setPointSize(points);
    return font;
}

// The label takes only the colours and the font; the position and the override of ASS styles reach
// the drawing core through style().
void applySubtitleSettings(SubtitleLabel& label, const SubtitleSettings& settings) {
    label.setTextColor(settings.textColour);
    label.setBorderColor(settings.borderColour);
    label.setTextFont(subtitleFont(settings.fontSize));
}

}  // namespace lorvane
