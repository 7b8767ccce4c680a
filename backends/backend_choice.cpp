#include "backends/backend_choice.h"

#include "backends/local_file_tracks.h"
#include "backends/media_location.h"
#include "backends/playable_probe.h"
#include "library/device_library.h"

namespace lorvane {

BackendChoice chooseBackend(const MediaFile& file, bool hardwareAcceleration) {
    if (isDeviceLibraryKey(file.filename)) {
        return {true, "device library item"};
    }
    if (file.mediaType != MediaTypeVideo) {
        return {false, "not a video file"};
    }
    if (!hardwareAcceleration) {
        return {false, "hardware acceleration is off"};
    }
    const std::string location = mediaLocation(file.filename);
    const auto localTracks = readLocalFileTracks(location);
    const PlayableVerdict verdict =
        judgePlayable(localTracks ? *localTracks : probeAssetTracks(location));
    return {verdict.playable, verdict.reason};
}

}  // namespace lorvane
