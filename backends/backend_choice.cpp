#include "backends/backend_choice.h"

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
    const PlayableVerdict verdict =
        judgePlayable(probeAssetTracks(mediaLocation(file.filename, resolver)));
    return {verdict.playable, verdict.reason};
}

}  // namespace lorvane
