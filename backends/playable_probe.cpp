/*
 * Decides whether the system player can take a file, in two separate steps. Probing runs
 * GStreamer's discoverer and reduces what it finds to caps strings; judging then compares those
 * strings with short lists of containers and codecs and makes no GStreamer calls. An empty short
 * name is the sign of refusal throughout, and the same names build the reason, so a codec added to
 * a list is accepted and described at once.
 */
#include "backends/playable_probe.h"

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include "backends/gstreamer.h"

namespace lorvane {

namespace {

// Takes over the caller's reference to `caps` and drops it, so pass only a reference of your own,
// as the discoverer's caps getter returns. Null gives an empty string.
std::string capsText(GstCaps* caps) {
    if (!caps) {
        return {};
    }
    gchar* text = gst_caps_to_string(caps);
    std::string result = text ? text : "";
    g_free(text);
    gst_caps_unref(caps);
    return result;
}

// Consumes the list and its stream infos. A stream without caps still adds an empty string, which
// the judging later refuses as an unknown codec.
void collect(GList* streams, std::vector<std::string>& into) {
    for (GList* item = streams; item; item = item->next) {
        into.push_back(capsText(gst_discoverer_stream_info_get_caps(
            static_cast<GstDiscovererStreamInfo*>(item->data))));
    }
    gst_discoverer_stream_info_list_free(streams);
}

// A plain substring search, so `field` must be spelled as gst_caps_to_string writes it, type
// included.
bool has(const std::string& caps, const std::string& field) {
    return caps.find(field) != std::string::npos;
}

// The caps name alone: "audio/mpeg, mpegversion=(int)4" is "audio/mpeg".
std::string nameOf(const std::string& caps) {
    // Without a comma, find gives npos and substr keeps the whole string.
    return caps.substr(0, caps.find(','));
}

// A short name for the reasons the probe gives.
std::string videoCodec(const std::string& caps) {
    const std::string name = nameOf(caps);
    if (name == "video/x-h264") {
        return "H.264";
    }
    if (name == "video/x-h265") {
        return "H.265";
    }
    // The name is shared by the older MPEG video versions, so the version field decides; versions
    // 1 and 2 fall through to the empty name.
    if (name == "video/mpeg" && has(caps, "mpegversion=(int)4")) {
        return "MPEG-4";
    }
    return {};
}

std::string audioCodec(const std::string& caps) {
    const std::string name = nameOf(caps);
    // MP3 and AAC share this caps name. Version 1 needs layer 3 as well, so MP2 sound stays
    // unnamed.
    if (name == "audio/mpeg" && has(caps, "mpegversion=(int)1") && has(caps, "layer=(int)3")) {
        return "MP3";
    }
    if (name == "audio/mpeg" &&
        (has(caps, "mpegversion=(int)2") || has(caps, "mpegversion=(int)4"))) {
        return "AAC";
    }
    if (name == "audio/x-alac") {
        return "ALAC";
    }
    if (name == "audio/x-ac3") {
        return "AC-3";
    }
    if (name == "audio/x-eac3") {
        return "E-AC-3";
    }
    if (name == "audio/x-raw") {
        return "PCM";
    }
    return {};
}

// The name the reasons give a container the phone's player reads, empty for any other. 3GP
// comes under several caps names: typefind's own, the registered media types of 3GPP and 3GPP2,
// and QuickTime's with a 3GPP variant.
std::string containerName(const std::string& caps) {
    static const char* const kThreeGp[] = {"application/x-3gp", "video/3gpp",  "audio/3gpp",
                                           "video/3gpp2",       "audio/3gpp2", "video/x-3gp"};
    const std::string name = nameOf(caps);
    for (const char* threeGp : kThreeGp) {
        if (name == threeGp) {
            return "3GP";
        }
    }
    if (name == "video/quicktime") {
        // "variant=(string)iso" gives MP4, as does a missing variant; only the two 3GPP variants
        // give 3GP.
        return has(caps, "variant=(string)3gpp") || has(caps, "variant=(string)3g2") ? "3GP"
                                                                                     : "MP4";
    }
    if (name == "application/x-hls") {
        return "HLS";
    }
    return {};
}

}  // namespace

AssetTracks probeAssetTracks(const std::string& location, int timeoutSeconds) {
    AssetTracks tracks;
    if (!initGStreamer()) {
        return tracks;
    }
    GError* error = nullptr;
    GstDiscoverer* discoverer =
        gst_discoverer_new(static_cast<GstClockTime>(timeoutSeconds) * GST_SECOND, &error);
    // Cleared because the same pointer goes into the next call, and GLib expects it to be null
    // there. Success is judged by the returned object, not by the error.
    g_clear_error(&error);
    if (!discoverer) {
        return tracks;
    }
    GstDiscovererInfo* info =
        gst_discoverer_discover_uri(discoverer, gstreamerUri(location).c_str(), &error);
    g_clear_error(&error);
    if (info) {
        const GstDiscovererResult result = gst_discoverer_info_get_result(info);
        tracks.missingPlugins = result == GST_DISCOVERER_MISSING_PLUGINS;
        // Missing plug-ins count as loaded, so that judgePlayable gets past its first test and can
        // name them as the reason.
        tracks.loaded = result == GST_DISCOVERER_OK || tracks.missingPlugins;
        if (GstDiscovererStreamInfo* top = gst_discoverer_info_get_stream_info(info)) {
            // A bare stream has no container at the top; the field then stays empty and the
            // verdict reads "container unknown".
            if (GST_IS_DISCOVERER_CONTAINER_INFO(top)) {
                tracks.container = capsText(gst_discoverer_stream_info_get_caps(top));
            }
            gst_discoverer_stream_info_unref(top);
        }
        collect(gst_discoverer_info_get_video_streams(info), tracks.video);
        collect(gst_discoverer_info_get_audio_streams(info), tracks.audio);
        gst_discoverer_info_unref(info);
    }
    g_object_unref(discoverer);
    return tracks;
}

PlayableVerdict judgePlayable(const AssetTracks& tracks) {
    if (!tracks.loaded) {
        return {false, "the tracks could not be read"};
    }
    if (tracks.missingPlugins) {
        return {false, "a GStreamer plug-in is missing"};
    }
    // The containers the phone's own player reads.
    const std::string container = containerName(tracks.container);
    if (container.empty()) {
        const std::string name = nameOf(tracks.container);
        return {false, "container " + (name.empty() ? std::string("unknown") : name) +
                           " is not MP4, MOV, M4V, 3GP or HLS"};
    }
    if (tracks.video.empty() && tracks.audio.empty()) {
        return {false, container + " without audio or video"};
    }
    std::string video;
    for (const auto& caps : tracks.video) {
        // Each track must pass, so one unknown codec refuses the whole file. The name kept for the
        // reason is the last track's.
        video = videoCodec(caps);
        if (video.empty()) {
            return {false, "video " + nameOf(caps) + " is not H.264, H.265 or MPEG-4"};
        }
    }
    std::string audio;
    for (const auto& caps : tracks.audio) {
        audio = audioCodec(caps);
        if (audio.empty()) {
            return {false, "audio " + nameOf(caps) + " is not MP3, AAC, ALAC, AC-3, E-AC-3 or PCM"};
        }
    }
    std::string reason = container;
    if (!video.empty()) {
        reason += " with " + video + " video";
    }
    if (!audio.empty()) {
        // One MP4 with both kinds reads "MP4 with H.264 video and AAC audio"; without pictures it
        // is "MP4 with AAC audio".
        reason += (video.empty() ? " with " : " and ") + audio + " audio";
    }
    return {true, reason};
}

}  // namespace lorvane
