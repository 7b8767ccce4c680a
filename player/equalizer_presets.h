#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace lorvane {

struct EqualizerPreset {
    const char* title;
    std::array<float, 10> gains;  // dB, band 0 (31 Hz) first
};

// The thirteen built-in presets.
const std::vector<EqualizerPreset>& equalizerPresets();

// Gains from a preset title (any letter case) or from ten comma-separated numbers; empty when the
// text is neither.
std::optional<std::vector<float>> parseEqualizerGains(const std::string& text);

}  // namespace lorvane
