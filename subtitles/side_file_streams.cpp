/*
 * Gathers the tracks of a media file's side files into one list. When a file fails, the tracks of
 * those before it are kept and the later files are not tried.
 */
#include "subtitles/side_file_streams.h"

#include "engine/format_context.h"
#include "subtitles/external_subtitle_stream.h"
#include "subtitles/side_files.h"

namespace lorvane {

SideFileStreams readSideFileStreams(const FormatContext& media) {
    SideFileStreams result;
    for (const auto& path : sideSubtitleFiles(media.path())) {
        const auto tracks = ExternalSubtitleStream::read(path);
        if (!tracks) {
            result.allOpened = false;
            break;
        }
        result.streams.insert(result.streams.end(), tracks->begin(), tracks->end());
    }
    return result;
}

}  // namespace lorvane
