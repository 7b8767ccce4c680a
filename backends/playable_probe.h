#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lorvane {

// What the system player's probe found in a file: the caps names (with the fields that tell
// codecs apart) of the container and of each track.
struct AssetTracks {
    bool loaded = false;          // the probe read the tracks
    bool missingPlugins = false;  // some part needs a plug-in that is not installed
    std::string container;        // e.g. "video/quicktime, variant=(string)iso"
    std::vector<std::string> video;
    std::vector<std::string> audio;
};

// Reads the tracks of `location` (a path or an address) with GStreamer's discoverer; gives up
// after `timeoutSeconds`. Not loaded when it cannot tell.
AssetTracks probeAssetTracks(const std::string& location, int timeoutSeconds = 10);

// Whether the system player takes these tracks, and why (or why not), in a few words.
struct PlayableVerdict {
    bool playable = false;
    std::string reason;
};
PlayableVerdict judgePlayable(const AssetTracks& tracks);

}  // namespace lorvane
