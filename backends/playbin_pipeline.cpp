#include "backends/playbin_pipeline.h"

#include <algorithm>
#include <cstdint>

#include <sched.h>
#include <stdexcept>

#include <gst/gst.h>

namespace lorvane {

namespace {

// playbin's GstPlayFlags, which its headers do not export.
constexpr unsigned kPlayVideo = 1u << 0;
constexpr unsigned kPlayText = 1u << 2;
constexpr unsigned kPlayVisualisation = 1u << 3;
// Interlaced pictures are made whole by playbin's own deinterlacer; our output has its own
// colour handling.
constexpr unsigned kPlayDeinterlace = 1u << 9;
constexpr unsigned kPlaySoftColourBalance = 1u << 10;
// GstDeinterlaceMode's "interlaced": every picture, whatever the caps say.
constexpr int kDeinterlaceEveryPicture = 1;

// Decoded on one thread up to this many pixels a picture (1920 x 1080, coded as 1088 rows).
constexpr int64_t kOneThreadPixels = 1920 * 1088;
// Enough frame threads for 4K in real time.
constexpr int kLargePictureThreads = 4;

// Threads for pictures above full HD: the cores this process may run on, at most a few. Left to
// choose, the decoder starts a frame thread per core of the machine, and every frame thread holds
// pictures of its own: with 15 cores a 4K HEVC stream held 1.6 GiB of decoded pictures.
int largePictureThreads() {
    cpu_set_t cores;
    const int available = sched_getaffinity(0, sizeof(cores), &cores) == 0 ? CPU_COUNT(&cores) : 1;
    return std::clamp(available, 1, kLargePictureThreads);
}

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

// FFmpeg's decoders left to choose start a frame thread per core. Up to full HD one thread keeps
// up easily and costs less CPU than the hand-overs between threads, and holds fewer pictures in
// flight, as our engine decodes; larger pictures keep FFmpeg's choice, which one core might not
// keep pace with. Read from the caps before the decoder opens for them.
GstPadProbeReturn chooseDecoderThreads(GstPad* pad, GstPadProbeInfo* info, gpointer) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) {
        return GST_PAD_PROBE_OK;
    }
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    gint width = 0;
    gint height = 0;
    const bool small = structure && gst_structure_get_int(structure, "width", &width) &&
                       gst_structure_get_int(structure, "height", &height) &&
                       static_cast<int64_t>(width) * height <= kOneThreadPixels;
    GstElement* decoder = gst_pad_get_parent_element(pad);
    if (decoder) {
        g_object_set(decoder, "max-threads", small ? 1 : largePictureThreads(), nullptr);
        gst_object_unref(decoder);
    }
    return GST_PAD_PROBE_OK;
}

// Called for each element playbin makes, down into its decoding bins.
void setUpElement(GstElement*, GstElement* element, gpointer) {
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory ||
        !gst_element_factory_list_is_type(
            factory, GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO) ||
        !g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads")) {
        return;
    }
    if (GstPad* pad = gst_element_get_static_pad(element, "sink")) {
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &chooseDecoderThreads, nullptr,
                          nullptr);
        gst_object_unref(pad);
    }
}

// playbin's deinterlacer, made inside its sink bin, told to take every picture.
void deinterlaceEveryPicture(GstBin*, GstBin*, GstElement* element, gpointer) {
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "deinterlace") == 0) {
        g_object_set(element, "mode", kDeinterlaceEveryPicture, nullptr);
    }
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
    flags &= ~(kPlayText | kPlayVisualisation | kPlaySoftColourBalance);
    if (!settings.video) {
        flags &= ~kPlayVideo;
    }
    if (settings.deinterlacing == Deinterlacing::Never) {
        flags &= ~kPlayDeinterlace;
    } else {
        flags |= kPlayDeinterlace;
    }
    g_object_set(pipeline, "flags", flags, "uri", settings.uri.c_str(), "volume",
                 static_cast<gdouble>(settings.volume), "av-offset",
                 static_cast<gint64>(settings.avOffset), nullptr);
    // Every kind of stream ends in a sink of ours, whatever the file turns out to hold: left to
    // itself, playbin plugs the highest-ranked real sink it finds (kmssink, DirectFB's), which
    // takes the display away from the desktop or crashes the process.
    g_object_set(pipeline, "video-sink", settings.videoSink ? settings.videoSink : makeFakeSink(),
                 "audio-sink", makeAudioSink(settings.soundHeard), "text-sink", makeFakeSink(),
                 nullptr);

    // A seek's rate plays the sound faster or slower at its own pitch.
    if (GstElement* tempo = gst_element_factory_make("scaletempo", nullptr)) {
        g_object_set(pipeline, "audio-filter", tempo, nullptr);
    }
    g_signal_connect(pipeline, "element-setup", G_CALLBACK(&setUpElement), nullptr);
    if (settings.deinterlacing == Deinterlacing::Always) {
        g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&deinterlaceEveryPicture),
                         nullptr);
    }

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
