/*
 * Builds a subtitle scene from what FFmpeg knows about a stream, and feeds it. The fonts are
 * gathered from the container and passed in when the scene is made; after that, decoded subtitles
 * are added along with the canvas size their pictures refer to.
 */
#include "subtitles/subtitle_scene_making.h"

#include "engine/format_context.h"
#include "engine/media_stream.h"
#include "subtitles/subtitle_scene.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace lorvane {

std::vector<AttachedFont> attachedFonts(const FormatContext& media) {
    std::vector<AttachedFont> fonts;
    const AVFormatContext* context = media.context();
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        // libavformat presents an attachment as a stream whose extradata holds the attached file's
        // bytes, so one without extradata has nothing to give.
        if (parameters->codec_type != AVMEDIA_TYPE_ATTACHMENT || !parameters->extradata ||
            parameters->extradata_size <= 0) {
            continue;
        }
        const AVDictionaryEntry* name = av_dict_get(stream->metadata, "filename", nullptr, 0);
        fonts.push_back({name ? name->value : "attachment",
                         std::string(reinterpret_cast<const char*>(parameters->extradata),
                                     static_cast<std::size_t>(parameters->extradata_size))});
    }
    return fonts;
}

std::shared_ptr<SubtitleScene> makeSubtitleScene(const MediaStream& stream,
                                                 std::vector<AttachedFont> fonts) {
    const AVCodecContext* context = stream.codecContext();
    std::string header;
    if (context->subtitle_header) {
        header.assign(reinterpret_cast<const char*>(context->subtitle_header),
                      static_cast<std::size_t>(context->subtitle_header_size));
    }
    // Only ASS and SSA scripts bring styles of their own; text from other codecs counts as plain.
    const bool styled =
        context->codec_id == AV_CODEC_ID_ASS || context->codec_id == AV_CODEC_ID_SSA;
    return std::make_shared<SubtitleScene>(std::move(header), !styled, std::move(fonts));
}

void addToScene(SubtitleScene& scene, const MediaStream& stream, const Subtitle& subtitle) {
    const AVCodecContext* context = stream.codecContext();
    // Negative sizes become 0 before the cast, since -1 would turn into 4294967295. A size of 0
    // leaves the scene to use the video's.
    auto width = static_cast<uint32_t>(std::max(0, context->width));
    auto height = static_cast<uint32_t>(std::max(0, context->height));
    // DVB pages without a display definition are laid out for standard definition.
    if (context->codec_id == AV_CODEC_ID_DVB_SUBTITLE && (width == 0 || height == 0)) {
        width = 720;
        height = 576;
    }
    scene.add(subtitle, width, height);
}

}  // namespace lorvane
