/*
 * Holds the built-in equalizer curves and turns a text setting into ten gains. The text is first
 * compared with the preset titles and, if none fits, read as a comma-separated list. A malformed
 * number or a wrong count rejects the whole text, so callers get either a full set or nothing.
 */
#include "player/equalizer_presets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace lorvane {

const std::vector<EqualizerPreset>& equalizerPresets() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<EqualizerPreset> presets = {
        {"Default", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Rock", {-1.2f, 1.2f, 2.4f, 3.6f, -1.2f, -1.2f, 0, 0, 4.8f, 4.8f}},
        {"Rap", {-1.2f, 0, 2.4f, 2.4f, -1.2f, -1.2f, 0, 0, 4.8f, 7.2f}},
        {"Metal", {-4.8f, 0, 0, 0, 0, 0, 3.6f, 0, 3.6f, 1.2f}},
        {"Dance", {-1.2f, 4.8f, 6, 1.2f, -1.2f, -1.2f, 0, 0, 4.8f, 4.8f}},
        {"Techno", {-7.2f, 1.2f, 4.8f, -1.2f, -1.2f, -2.4f, 0, 0, 6, 6}},
        {"Jazz", {0, 0, 0, 3.6f, 3.6f, 3.6f, 0, 2.4f, 4.8f, 4.8f}},
        {"Acoustic", {0, 1.2f, 2.4f, 0, 0, 0, 0, 0, 2.4f, 2.4f}},
        {"Folk", {-1.2f, 0, 1.2f, 0, 2.4f, 0, 0, 0, 2.4f, 0}},
        {"Classical", {0, 7.2f, 7.2f, 3.6f, 0, 0, 0, 0, 2.4f, 2.4f}},
        {"Blues", {-1.2f, 0, 2.4f, 1.2f, 0, 0, 0, 0, -1.2f, -3.6f}},
        {"Opera", {0, 0, 0, 3.6f, 4.8f, 2.4f, 6, 2.4f, 0, 0}},
        {"Speech", {-2.4f, 0, 2.4f, 1.2f, 0, 0, 0, 0, -2.4f, -6}},
    };
    return presets;
}

namespace {

bool equalIgnoringCase(const std::string& a, const char* b) {
    const std::string other = b;
    // The sizes are compared first because std::equal reads as many characters from the second
    // string as the first one has.
    return a.size() == other.size() &&
           std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char can hold for
               // non-ASCII bytes, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::optional<std::vector<float>> parseEqualizerGains(const std::string& text) {
    for (const auto& preset : equalizerPresets()) {
        if (equalIgnoringCase(text, preset.title)) {
            return std::vector<float>(preset.gains.begin(), preset.gains.end());
        }
    }
    std::vector<float> gains;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        char* end = nullptr;
        const float value = std::strtof(item.c_str(), &end);
        // An empty item needs its own test: strtof converts nothing and leaves end on the
        // terminator, which looks like a clean 0. Text after the number fails the second test, so
        // "3dB" is refused, and the last one refuses "nan", "inf" and overflow. Spaces before a
        // number pass, since strtof skips them.
        if (item.empty() || *end != '\0' || !std::isfinite(value)) {
            return std::nullopt;
        }
        gains.push_back(value);
    }
    if (gains.size() != 10) {
        return std::nullopt;
    }
    return gains;
}

}  // namespace lorvane
