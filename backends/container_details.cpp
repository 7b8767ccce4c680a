/*
 * Reads through FFmpeg what a media file says about itself: audio tracks, cue sheet, chapters and
 * track numbers. open() does the slow work and returns its results without storing them; set()
 * then installs the context, and the queries read it under the same lock. Until a context is set
 * they answer with empty lists, false or 0.
 */
#include "backends/container_details.h"

#include "engine/format_context.h"
#include "engine/media_tags.h"
#include "subtitles/side_files.h"
#include "subtitles/subtitle_reader.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace lorvane {

ContainerDetails::Opened ContainerDetails::open(
    const std::string& location, bool video, const std::shared_ptr<SubtitleRender>& subtitleRender,
    const std::function<bool()>& interrupt) {
    // This level is global to FFmpeg, so it silences its log for the whole process.
    av_log_set_level(AV_LOG_QUIET);
    Opened opened;
    opened.context = FormatContext::open(location, interrupt);
    // Subtitles are shown over pictures only. The reader opens the file once more, so it is
    // made only when there is something to read: a movie without subtitle streams or side files
    // would get a reader that lists nothing and never reads.
    const auto& context = opened.context;
    // The order matters: the context is tested before it is used, the streams are found before
    // they are listed, and side files are looked for only when the container has no subtitle
    // streams.
    if (video && context && context->findStreams() && !context->videoStreams().empty() &&
        (!context->subtitleStreams().empty() || !sideSubtitleFiles(location).empty())) {
        opened.subtitles = SubtitleReader::create(location, subtitleRender, interrupt);
    }
    return opened;
}

void ContainerDetails::set(std::shared_ptr<FormatContext> context) {
    std::lock_guard guard(lock_);
    context_ = std::move(context);
}

// The descriptions are matched to the caller's tracks by position alone. If the file lists three
// audio streams and the count is two, no pairing can be trusted, so the list comes back empty.
std::vector<StreamDescription> ContainerDetails::audioTrackDescriptions(unsigned count) const {
    std::vector<StreamDescription> descriptions;
    std::lock_guard guard(lock_);
    if (!context_) {
        return descriptions;
    }
    const AVFormatContext* container = context_->context();
    for (unsigned i = 0; i < container->nb_streams; ++i) {
        const AVStream* stream = container->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            descriptions.push_back(describeStream(stream));
        }
    }
    if (descriptions.size() != count) {
        descriptions.clear();
    }
    return descriptions;
}

bool ContainerDetails::hasCueSheet() const {
    std::lock_guard guard(lock_);
    // The namespace is spelled out because the member of the same name hides the free function.
    return context_ && lorvane::hasCueSheet(*context_);
}

std::vector<CueTrack> ContainerDetails::cueSheet() const {
    std::lock_guard guard(lock_);
    std::vector<CueTrack> tracks;
    if (context_) {
        // The entries are copied out, so the result stays usable after the lock is released.
        for (const auto& entry : cueTracks(*context_)) {
            tracks.push_back({entry.title, entry.start, entry.performer});
        }
    }
    return tracks;
}

std::vector<Chapter> ContainerDetails::chapters() const {
    std::lock_guard guard(lock_);
    return context_ ? chapterList(*context_) : std::vector<Chapter>{};
}

bool ContainerDetails::hasChapters() const {
    std::lock_guard guard(lock_);
    return context_ && context_->context()->nb_chapters > 0;
}

int ContainerDetails::track() const {
    std::lock_guard guard(lock_);
    return context_ ? trackNumber(*context_) : 0;
}

int ContainerDetails::trackCount() const {
    std::lock_guard guard(lock_);
    return context_ ? lorvane::trackCount(*context_) : 0;
}

}  // namespace lorvane
