#include "subtitles/embedded_subtitle_stream.h"

#include "engine/media_stream.h"
#include "engine/packet.h"
#include "engine/subtitle.h"
#include "engine/subtitle_message.h"
#include "subtitles/subtitle_scene.h"
#include "subtitles/subtitle_scene_making.h"
#include "subtitles/subtitle_text.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace lorvane {

EmbeddedSubtitleStream::EmbeddedSubtitleStream(std::shared_ptr<MediaStream> stream,
                                               std::vector<AttachedFont> fonts)
    : stream_(std::move(stream)), scene_(makeSubtitleScene(*stream_, std::move(fonts))) {}

void EmbeddedSubtitleStream::resetQueue() {
    queue_.reset();
}

void EmbeddedSubtitleStream::abortQueue() {
    queue_.abort();
}

void EmbeddedSubtitleStream::finishQueue() {
    queue_.finish();
}

std::string EmbeddedSubtitleStream::name() const {
    const AVDictionaryEntry* language =
        av_dict_get(stream_->stream()->metadata, "language", nullptr, 0);
    return language ? language->value : "";
}

StreamDescription EmbeddedSubtitleStream::description() const {
    return describeStream(stream_->stream());
}

bool EmbeddedSubtitleStream::pushPacket(std::shared_ptr<Packet> packet, bool force) {
    return queue_.push(std::move(packet), force);
}

bool EmbeddedSubtitleStream::nextMessage(std::shared_ptr<SubtitleMessage>& message) {
    std::shared_ptr<Packet> packet;
    if (!queue_.pop(packet)) {
        return false;
    }
    bool error = false;
    if (const auto subtitle = stream_->decodeSubtitle(*packet, error)) {
        message = makeSubtitleMessage(*subtitle);
        addToScene(*scene_, *stream_, *subtitle);
    }
    return true;
}

bool EmbeddedSubtitleStream::seek(int64_t) {
    {
        std::lock_guard guard(queue_.lock());
        queue_.clear();
    }
    avcodec_flush_buffers(stream_->codecContext());
    scene_->seeked();
    return true;
}

int EmbeddedSubtitleStream::streamIndex() const {
    return stream_->index();
}

std::shared_ptr<SubtitleComposer> EmbeddedSubtitleStream::composer() const {
    return scene_;
}

}  // namespace lorvane
