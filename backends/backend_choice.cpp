#include "backends/backend_choice.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "backends/local_file_tracks.h"
#include "backends/media_location.h"
#include "backends/playable_probe.h"

namespace lorvane {

namespace {

// An HLS playlist, by its name: a stream's row carries no media type of its own, and what it
// holds decides like a file's tracks do.
bool namesAPlaylist(const std::string& location) {
    std::string path = location.substr(0, location.find_first_of("?#"));
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return path.ends_with(".m3u8");
}

// A named pipe or a device gives its data once: a probe would take what playback needs.
bool readsOnlyOnce(const std::string& location) {
    struct stat status {};
    return location.find("://") == std::string::npos && ::stat(location.c_str(), &status) == 0 &&
           !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

}  // namespace

BackendChoice chooseBackend(const MediaFile& file, bool hardwareAcceleration,
                            const LibraryKeyResolver& resolver) {
    const std::string location = mediaLocation(file.filename, resolver);
    if (readsOnlyOnce(location)) {
        return {false, "a pipe or a device is read once"};
    }
    if (file.mediaType != MediaTypeVideo && !namesAPlaylist(location)) {
        return {false, "not a video file"};
    }
    if (!hardwareAcceleration) {
        return {false, "hardware acceleration is off"};
    }
    const auto localTracks = readLocalFileTracks(location);
    const PlayableVerdict verdict =
        judgePlayable(localTracks ? *localTracks : probeAssetTracks(location));
    return {verdict.playable, verdict.reason};
}

}  // namespace lorvane
