/*
 * Reads a local file's container header with FFmpeg, describes its tracks as GStreamer caps
 * strings, and asks GStreamer's registry whether installed plug-ins take them. Codec ids go
 * through two mappings whose empty result stands for an unsupported codec and ends the whole read
 * with nothing. The registry comes last, so a file turned down earlier does not cost a GStreamer
 * start.
 */
#include "backends/local_file_tracks.h"

#include <cstring>
#include <filesystem>

#include <gst/gst.h>

#include "backends/gstreamer.h"
#include "engine/format_context.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace lorvane {

namespace {

// The caps of the codecs the system player plays, as GStreamer's demuxer names them; empty for
// any other.
std::string videoCaps(AVCodecID codec) {
    switch (codec) {
        case AV_CODEC_ID_H264:
            return "video/x-h264";
        case AV_CODEC_ID_HEVC:
            return "video/x-h265";
        case AV_CODEC_ID_MPEG4:
            return "video/mpeg, mpegversion=(int)4";
        default:
            return {};
    }
}

std::string audioCaps(AVCodecID codec) {
    switch (codec) {
        case AV_CODEC_ID_MP3:
            return "audio/mpeg, mpegversion=(int)1, layer=(int)3";
        case AV_CODEC_ID_AAC:
            return "audio/mpeg, mpegversion=(int)4";
        case AV_CODEC_ID_ALAC:
            return "audio/x-alac";
        case AV_CODEC_ID_AC3:
            return "audio/x-ac3";
        case AV_CODEC_ID_EAC3:
            return "audio/x-eac3";
        // The PCM variants share one bare caps name, which is enough because raw sound skips the
        // decoder lookup.
        case AV_CODEC_ID_PCM_S16LE:
        case AV_CODEC_ID_PCM_S16BE:
        case AV_CODEC_ID_PCM_S24LE:
        case AV_CODEC_ID_PCM_S24BE:
        case AV_CODEC_ID_PCM_F32LE:
        case AV_CODEC_ID_PCM_F32BE:
            return "audio/x-raw";
        default:
            return {};
    }
}

// QuickTime's caps, with the variant that tells 3GP apart (the file's major brand), as GStreamer's
// demuxer gives them: a 3GPP2 file reads as plain QuickTime there.
std::string containerCaps(const AVFormatContext* format) {
    // The brand is a four-character code, so 3gp4 and 3gp5 match the three-letter prefix, while
    // 3g2a does not and stays plain QuickTime.
    const AVDictionaryEntry* brand = av_dict_get(format->metadata, "major_brand", nullptr, 0);
    const bool threeGp = brand && std::strncmp(brand->value, "3gp", 3) == 0;
    return threeGp ? "video/quicktime, variant=(string)3gpp" : "video/quicktime";
}

// Whether an installed element of this kind takes `capsText` on its sink.
bool pluginFor(GstElementFactoryListType kind, const std::string& capsText) {
    GstCaps* caps = gst_caps_from_string(capsText.c_str());
    if (!caps) {
        return false;
    }
    GList* all = gst_element_factory_list_get_elements(kind, GST_RANK_MARGINAL);
    // FALSE asks for caps that overlap, not for a sink that accepts the full set.
    GList* taking = gst_element_factory_list_filter(all, caps, GST_PAD_SINK, FALSE);
    const bool found = taking != nullptr;
    // The filtered list holds references of its own, so both lists are freed; an empty list is a
    // null pointer.
    gst_plugin_feature_list_free(taking);
    gst_plugin_feature_list_free(all);
    gst_caps_unref(caps);
    return found;
}

}  // namespace

std::optional<AssetTracks> readLocalFileTracks(const std::string& path) {
    std::error_code error;
    // The error_code overload makes a path that cannot be examined count as no regular file
    // instead of throwing.
    if (path.find("://") != std::string::npos || !std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    const auto context = FormatContext::open(path);
    // FFmpeg names this demuxer with a comma-separated list of formats, hence a search inside the
    // name and not a comparison.
    if (!context || !std::strstr(context->context()->iformat->name, "mov")) {
        return std::nullopt;
    }
    const AVFormatContext* format = context->context();
    AssetTracks tracks;
    tracks.loaded = true;
    tracks.container = containerCaps(format);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        // Cover art shows up as a video stream; its picture codec has no entry in videoCaps and
        // would turn the whole file down.
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
            continue;
        }
        const AVCodecParameters* codec = stream->codecpar;
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
            tracks.video.push_back(videoCaps(codec->codec_id));
            if (tracks.video.back().empty()) {
                return std::nullopt;
            }
        } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
            tracks.audio.push_back(audioCaps(codec->codec_id));
            if (tracks.audio.back().empty()) {
                return std::nullopt;
            }
        }
    }
    if (!initGStreamer()) {
        return std::nullopt;
    }
    // One missing demuxer or decoder sets the flag, and the lookups after it are then skipped.
    tracks.missingPlugins = !pluginFor(GST_ELEMENT_FACTORY_TYPE_DEMUXER, tracks.container);
    for (const auto* kind : {&tracks.video, &tracks.audio}) {
        for (const auto& caps : *kind) {
            // Raw sound needs no decoder.
            tracks.missingPlugins =
                tracks.missingPlugins ||
                (caps != "audio/x-raw" && !pluginFor(GST_ELEMENT_FACTORY_TYPE_DECODER, caps));
        }
    }
    return tracks;
}

}  // namespace lorvane
