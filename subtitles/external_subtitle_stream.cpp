#include "subtitles/external_subtitle_stream.h"

#include <Poco/Path.h>

#include "engine/format_context.h"
#include "engine/media_stream.h"
#include "engine/packet.h"
#include "engine/subtitle.h"
#include "engine/subtitle_message.h"
#include "subtitles/side_files.h"
#include "subtitles/subtitle_scene.h"
#include "subtitles/subtitle_scene_making.h"
#include "subtitles/subtitle_text.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace lorvane {

ExternalSubtitleStream::ExternalSubtitleStream(std::string name, Messages messages,
                                               std::shared_ptr<SubtitleScene> scene)
    : name_(std::move(name)),
      messages_(std::move(messages)),
      cursor_(messages_.begin()),
      scene_(std::move(scene)) {}

std::shared_ptr<SubtitleComposer> ExternalSubtitleStream::composer() const {
    return scene_;
}

std::optional<std::vector<std::shared_ptr<ExternalSubtitleStream>>> ExternalSubtitleStream::read(
    const std::string& path) {
    const ReadableSideFile readable(path);
    const auto context = FormatContext::open(readable.path());
    if (!context || !context->findStreams(sideFileCharset(path))) {
        return std::nullopt;
    }
    const auto& streams = context->subtitleStreams();
    std::map<int, Messages> messages;  // by container stream index
    std::map<int, std::shared_ptr<SubtitleScene>> scenes;
    for (const auto& stream : streams) {
        scenes[stream->index()] = makeSubtitleScene(*stream, attachedFonts(*context));
    }
    int error = 0;
    for (;;) {
        const auto packet = context->readPacket(error);
        if (!packet) {
            if (error == AVERROR_EOF || error == AVERROR(EIO)) {
                break;
            }
            continue;
        }
        for (const auto& stream : streams) {
            if (stream->index() != packet->get()->stream_index) {
                continue;
            }
            bool failed = false;
            if (const auto subtitle = stream->decodeSubtitle(*packet, failed)) {
                const auto message = makeSubtitleMessage(*subtitle);
                addToScene(*scenes[stream->index()], *stream, *subtitle);
                // The first message at a start time stays.
                messages[stream->index()].emplace(message->start, message);
            }
        }
    }
    std::vector<std::shared_ptr<ExternalSubtitleStream>> result;
    for (const auto& stream : streams) {
        const AVDictionaryEntry* language =
            av_dict_get(stream->stream()->metadata, "language", nullptr, 0);
        std::string name =
            language && *language->value ? language->value : Poco::Path(path).getFileName();
        result.push_back(std::make_shared<ExternalSubtitleStream>(
            std::move(name), std::move(messages[stream->index()]), scenes[stream->index()]));
    }
    return result;
}

bool ExternalSubtitleStream::nextMessage(std::shared_ptr<SubtitleMessage>& message) {
    if (cursor_ == messages_.end()) {
        return false;
    }
    message = cursor_->second;
    ++cursor_;
    return true;
}

bool ExternalSubtitleStream::seek(int64_t position) {
    cursor_ = messages_.upper_bound(position);
    if (cursor_ != messages_.begin()) {
        --cursor_;
    }
    return true;
}

}  // namespace lorvane
