#include "backends/playbin_pipeline.h"

#include <stdexcept>

#include <gst/gst.h>

namespace lorvane {

namespace {

// playbin's GstPlayFlags, which its headers do not export.
constexpr unsigned kPlayVideo = 1u << 0;
constexpr unsigned kPlayText = 1u << 2;
constexpr unsigned kPlayVisualisation = 1u << 3;
// Film pictures are progressive and our output has its own colour handling.
constexpr unsigned kPlayDeinterlace = 1u << 9;
constexpr unsigned kPlaySoftColourBalance = 1u << 10;

// A sink that drops what it gets, at real-time pace.
GstElement* makeFakeSink() {
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!sink) {
        throw std::runtime_error("P13AVMediaPlayer: no fakesink");
    }
    g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

// Sound made by the system player goes nowhere, at real-time pace, when nobody listens.
GstElement* makeAudioSink(bool heard) {
    if (heard) {
        if (GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr)) {
            return sink;
        }
    }
    return makeFakeSink();
}

void chooseAudioTrack(GstElement* playbin, gpointer data) {
    const gint wanted = GPOINTER_TO_INT(data);
    gint count = 0;
    gint current = -1;
    g_object_get(playbin, "n-audio", &count, "current-audio", &current, nullptr);
    if (wanted < count && current != wanted) {
        g_object_set(playbin, "current-audio", wanted, nullptr);
    }
}

}  // namespace

GstElement* makePlaybin(const PlaybinSettings& settings) {
    GstElement* pipeline = gst_element_factory_make("playbin", nullptr);
    if (!pipeline) {
        throw std::runtime_error("P13AVMediaPlayer: no playbin");
    }
    gst_object_ref_sink(pipeline);
    unsigned flags = 0;
    g_object_get(pipeline, "flags", &flags, nullptr);
    // Our subtitle view shows the text; sound-only items decode no pictures at all, nor a
    // visualisation of the sound.
    flags &= ~(kPlayText | kPlayVisualisation | kPlayDeinterlace | kPlaySoftColourBalance);
    if (!settings.video) {
        flags &= ~kPlayVideo;
    }
    g_object_set(pipeline, "flags", flags, "uri", settings.uri.c_str(), "volume",
                 static_cast<gdouble>(settings.volume), nullptr);
    // Every kind of stream ends in a sink of ours, whatever the file turns out to hold: left to
    // itself, playbin plugs the highest-ranked real sink it finds (kmssink, DirectFB's), which
    // takes the display away from the desktop or crashes the process.
    g_object_set(pipeline, "video-sink", settings.videoSink ? settings.videoSink : makeFakeSink(),
                 "audio-sink", makeAudioSink(settings.soundHeard), "text-sink", makeFakeSink(),
                 nullptr);

    // The stored audio track is chosen while the streams appear, before anything flows: a switch
    // after the preroll followed by the resume seek deadlocks playbin (a flushing seek against a
    // selector pad blocked in an allocation query).
    if (settings.video && settings.audioTrack > 0) {
        g_signal_connect(pipeline, "audio-changed", G_CALLBACK(&chooseAudioTrack),
                         GINT_TO_POINTER(settings.audioTrack));
    }
    return pipeline;
}

}  // namespace lorvane
