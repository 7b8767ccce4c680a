#pragma once

#include <string>
#include <vector>

namespace lorvane {

// Every preference key of the application.
inline constexpr char kHardwareAccelerationPreference[] = "HardwareAccelerationPreference";
inline constexpr char kRetinaResolutionPreference[] = "RetinaResolutionPreference";
inline constexpr char kRandomShufflePreference[] = "RandomShufflePreference";
inline constexpr char kRepeatModePreference[] = "RepeatModePreference";
inline constexpr char kAudioInfoHiddenPreference[] = "AudioInfoHiddenPreference";
inline constexpr char kITunesBackupPreference[] = "iTunesBackupPreference";
inline constexpr char kRememberPositionPreference[] = "RememberPositionForAudioFilesPreference";
inline constexpr char kCurrentManagerPreference[] = "CurrentManagerPreference";
inline constexpr char kSubtitleTextColorPreference[] = "SubtitleTextColorPreference";
inline constexpr char kSubtitleBorderColorPreference[] = "SubtitleBorderColorPreference";
inline constexpr char kSubtitleFontSizePreference[] = "SubtitleFontSizePreference";
inline constexpr char kEqualizerGainsPreference[] = "EqualizerGainsPreference";

inline constexpr char kRefreshMediaFilesNotification[] = "RefreshMediaFilesNotification";
inline constexpr char kUpdateBackupAttributeNotification[] = "UpdateBackupAttributeNotification";

// What the defaults depend on: the screen's pixel density and the kind of device. A desktop
// counts as a tablet.
struct DeviceTraits {
    double screenScale = 1.0;
    bool tablet = true;
};

// Writes the default of every key that has no value yet and saves; a value already there, even
// one equal to nothing a default would give, is left alone. Returns the keys written.
std::vector<std::string> registerDefaultPreferences(const DeviceTraits& device);

}  // namespace lorvane
