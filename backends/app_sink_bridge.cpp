/*
 * Builds a GStreamer app sink and carries its pictures to the video output. makeSink wires two
 * callbacks and two pad probes: the probes answer for the memory layout and pick up the rotation
 * tag, the callbacks pull a sample and hand it to present. There the picture is mapped, its stream
 * time goes to the shared clock, and planes, shape and subtitle time go to the render. The
 * rotation is kept between pictures, so a tag holds until the next one that names an orientation.
 */
#include "backends/app_sink_bridge.h"

#include <string>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include "engine/video_render.h"

namespace lorvane {

namespace {

GstFlowReturn onPreroll(GstAppSink* sink, gpointer data);
GstFlowReturn onSample(GstAppSink* sink, gpointer data);

// Saying that we read planes at their own offsets and strides lets the decoder hand over its own
// pictures instead of copying each one into a packed buffer.
GstPadProbeReturn offerVideoMeta(GstPad*, GstPadProbeInfo* info, gpointer) {
    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
    if (GST_QUERY_TYPE(query) == GST_QUERY_ALLOCATION) {
        // The probe adds to the query and lets it go on, so the sink still handles it as usual.
        gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
    }
    return GST_PAD_PROBE_OK;
}

// The turn of an "image-orientation" tag ("rotate-90", "flip-rotate-270"): mirrored pictures
// are shown turned but not mirrored.
int orientationDegrees(const gchar* orientation) {
    // Matching the end covers both spellings: "flip-rotate-270" ends in "rotate-270" and gives
    // 270. "rotate-0" matches none and gives 0.
    for (const int degrees : {90, 180, 270}) {
        const std::string turn = "rotate-" + std::to_string(degrees);
        if (g_str_has_suffix(orientation, turn.c_str())) {
            return degrees;
        }
    }
    return 0;
}

// Tags come down the stream before the pictures they describe.
GstPadProbeReturn readOrientation(GstPad*, GstPadProbeInfo* info, gpointer data) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_TAG) {
        return GST_PAD_PROBE_OK;
    }
    GstTagList* tags = nullptr;
    gst_event_parse_tag(event, &tags);
    gchar* orientation = nullptr;
    // The tag list belongs to the event and is not freed here; the string is a copy and is.
    if (tags && gst_tag_list_get_string(tags, GST_TAG_IMAGE_ORIENTATION, &orientation)) {
        static_cast<AppSinkBridge*>(data)->setRotation(orientationDegrees(orientation));
        g_free(orientation);
    }
    return GST_PAD_PROBE_OK;
}

}  // namespace

AppSinkBridge::AppSinkBridge(std::shared_ptr<VideoRender> render,
                             std::shared_ptr<std::atomic<int64_t>> clock)
    : render_(std::move(render)), clock_(std::move(clock)) {}

GstElement* AppSinkBridge::makeSink() {
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!sink) {
        return nullptr;
    }
    // present reads exactly three planes, which this format guarantees.
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=I420");
    // With sync on, a picture reaches onSample when it is due, not when it is decoded. Without a
    // last sample the sink does not hold on to a decoder's buffer.
    g_object_set(sink, "caps", caps, "sync", TRUE, "enable-last-sample", FALSE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_preroll = &onPreroll;
    callbacks.new_sample = &onSample;
    // The sink copies the callback struct, so a local one will do, but it keeps the bare pointer
    // to this bridge.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, &offerVideoMeta, nullptr, nullptr);
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &readOrientation, this, nullptr);
    gst_object_unref(pad);
    return sink;
}

void AppSinkBridge::present(GstSample* sample) {
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) {
        return;
    }
    GstVideoFrame frame;
    // From here on the frame has to be unmapped on the way out.
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
        return;
    }
    const GstSegment* segment = gst_sample_get_segment(sample);
    if (segment && GST_BUFFER_PTS_IS_VALID(buffer)) {
        // Stream time is the place in the media: in a segment that starts at 10 s with time 0 and
        // plays at normal rate, a timestamp of 12 s gives 2 s. Outside the segment there is none,
        // and the clock keeps its last value.
        const guint64 stream =
            gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        if (stream != GST_CLOCK_TIME_NONE) {
            *clock_ = static_cast<int64_t>(stream);
        }
    }
    std::array<const uint8_t*, 3> data;
    std::array<int, 3> strides;
    for (guint i = 0; i < 3; ++i) {
        data[i] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, i));
        strides[i] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, i);
    }
    const I420Picture picture =
        planes_.pack(data, strides, static_cast<uint32_t>(GST_VIDEO_FRAME_WIDTH(&frame)),
                     static_cast<uint32_t>(GST_VIDEO_FRAME_HEIGHT(&frame)));
    PictureShape shape;
    shape.rotation = rotation_;
    // A ratio such as 16:15 makes 720 stored columns 768 wide; one that is not positive leaves the
    // shape's defaults.
    if (GST_VIDEO_INFO_PAR_N(&info) > 0 && GST_VIDEO_INFO_PAR_D(&info) > 0) {
        shape.sampleAspectNumerator = GST_VIDEO_INFO_PAR_N(&info);
        shape.sampleAspectDenominator = GST_VIDEO_INFO_PAR_D(&info);
    }
    // Shape and time are set before the draw so that they belong to this picture. With a subtitle
    // delay of 2 s, a picture at 10 s asks for the subtitles of 8 s.
    render_->setShape(shape);
    // Subtitles drawn over the picture follow the picture's own time.
    render_->setPictureTime(*clock_ - (subtitleDelay_ ? subtitleDelay_->load() : 0));
    render_->draw(picture.planes[0], picture.planes[1], picture.planes[2], picture.width,
                  picture.height, picture.stride);
    render_->present();
    // Unmapped after the draw, since the plane pointers are valid only while the frame is mapped.
    gst_video_frame_unmap(&frame);
}

namespace {

GstFlowReturn onPreroll(GstAppSink* sink, gpointer data) {
    // Preroll shows a picture while the pipeline is paused, for instance after a seek.
    if (GstSample* sample = gst_app_sink_pull_preroll(sink)) {
        static_cast<AppSinkBridge*>(data)->present(sample);
        gst_sample_unref(sample);
    }
    return GST_FLOW_OK;
}

GstFlowReturn onSample(GstAppSink* sink, gpointer data) {
    GstSample* sample = gst_app_sink_pull_sample(sink);
    // No sample means the stream has ended or the sink was stopped.
    if (!sample) {
        return GST_FLOW_EOS;
    }
    static_cast<AppSinkBridge*>(data)->present(sample);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

}  // namespace

}  // namespace lorvane
