/*
 * Builds the player's list of subtitle streams afresh on each call, wrapping the container's own
 * streams before appending those read from side files.
 */
#include "subtitles/subtitle_tracks.h"

#include "engine/format_context.h"
#include "subtitles/embedded_subtitle_stream.h"
#include "subtitles/side_file_streams.h"
#include "subtitles/subtitle_scene_making.h"

namespace lorvane {

std::vector<std::shared_ptr<SubtitleStream>> SubtitleTracks::streamsOf(
    const FormatContext& media) const {
    std::vector<std::shared_ptr<SubtitleStream>> streams;
    // Read once, since every embedded stream is handed the same fonts.
    const auto fonts = attachedFonts(media);
    for (const auto& stream : media.subtitleStreams()) {
        streams.push_back(std::make_shared<EmbeddedSubtitleStream>(stream, fonts));
    }
    const auto sideFiles = readSideFileStreams(media);
    streams.insert(streams.end(), sideFiles.streams.begin(), sideFiles.streams.end());
    return streams;
}

}  // namespace lorvane
