#pragma once

// The names every layer shares: the preference keys of lorvane.ini and the notifications posted
// through the NotificationCenter. The values are what existing settings files hold; changing one
// loses the user's setting.

namespace lorvane {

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
inline constexpr char kSubtitleOverrideAssStylesPreference[] = "SubtitleOverrideASSStylesPreference";
inline constexpr char kSubtitlePositionPreference[] = "SubtitlePositionPreference";
inline constexpr char kEqualizerGainsPreference[] = "EqualizerGainsPreference";
inline constexpr char kVolumePreference[] = "VolumePreference";
// 0: interlaced pictures deinterlaced when the stream or picture says so, 1: always, 2: never.
inline constexpr char kDeinterlacePreference[] = "DeinterlacePreference";
// Comma lists of ISO 639 codes, most wanted first.
inline constexpr char kPreferredAudioLanguagesPreference[] = "PreferredAudioLanguages";
inline constexpr char kPreferredSubtitleLanguagesPreference[] = "PreferredSubtitleLanguages";
// "off", "track" (the default) or "album"; the preamp in dB.
inline constexpr char kReplayGainPreference[] = "ReplayGainPreference";
inline constexpr char kReplayGainPreampPreference[] = "ReplayGainPreampPreference";
// The port each server screen took last ("http", "ftp"), taken again while free.
inline constexpr char kHTTPServerPortPreference[] = "HTTPServerPortPreference";
inline constexpr char kFTPServerPortPreference[] = "FTPServerPortPreference";

inline constexpr char kRefreshMediaFilesNotification[] = "RefreshMediaFilesNotification";
inline constexpr char kUpdateBackupAttributeNotification[] = "UpdateBackupAttributeNotification";
inline constexpr char kHeadSetUnpluggedNotification[] = "HeadSetUnpluggedNotification";

}  // namespace lorvane
