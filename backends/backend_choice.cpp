#include "backends/backend_choice.h"

#include "backends/local_file_tracks.h"
#include "backends/media_location.h"
#include "backends/playable_probe.h"

namespace lorvane {

BackendChoice chooseBackend(const MediaFile& file, bool hardwareAcceleration,
                            const LibraryKeyResolver& resolver) {
    if (file.mediaType != MediaTypeVideo) {
        return {false, "not a video file"};
    }
    if (!hardwareAcceleration) {
        return {false, "hardware acceleration is off"};
    }
    const std::string location = mediaLocation(file.filename, resolver);
    const auto localTracks = readLocalFileTracks(location);
    const PlayableVerdict verdict =
        judgePlayable(localTracks ? *localTracks : probeAssetTracks(location));
    return {verdict.playable, verdict.reason};
}

}  // namespace lorvane
