#include "app/preferences.h"

#include <functional>

#include <QColor>

#include "platform/defaults.h"

namespace lorvane {

std::vector<std::string> registerDefaultPreferences(const DeviceTraits& device) {
    const std::vector<std::pair<const char*, std::function<void(const char*)>>> table = {
        {kHardwareAccelerationPreference, [](auto key) { Defaults::setBoolean(key, true); }},
        {kRetinaResolutionPreference,
         [&](auto key) { Defaults::setBoolean(key, device.screenScale != 1.0); }},
        {kRandomShufflePreference, [](auto key) { Defaults::setBoolean(key, false); }},
        {kRepeatModePreference, [](auto key) { Defaults::setInteger(key, 0); }},
        {kAudioInfoHiddenPreference, [](auto key) { Defaults::setBoolean(key, true); }},
        {kITunesBackupPreference, [](auto key) { Defaults::setBoolean(key, false); }},
        {kRememberPositionPreference, [](auto key) { Defaults::setBoolean(key, false); }},
        {kCurrentManagerPreference, [](auto key) { Defaults::setInteger(key, 0); }},
        {kSubtitleTextColorPreference, [](auto key) { Defaults::setColour(key, Qt::white); }},
        {kSubtitleBorderColorPreference, [](auto key) { Defaults::setColour(key, Qt::black); }},
        {kSubtitleFontSizePreference,
         [&](auto key) { Defaults::setInteger(key, device.tablet ? 24 : 16); }},
        {kEqualizerGainsPreference,
         [](auto key) { Defaults::setNumberList(key, std::vector<double>(10, 0.0)); }},
    };
    std::vector<std::string> written;
    for (const auto& [key, writeDefault] : table) {
        if (!Defaults::contains(key)) {
            writeDefault(key);
            written.emplace_back(key);
        }
    }
    if (!written.empty()) {
        Defaults::sync();
    }
    return written;
}

}  // namespace lorvane
