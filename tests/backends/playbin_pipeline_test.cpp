// The playbin the system player makes, brought to its preroll on a real file.
#include "backends/playbin_pipeline.h"

#include <algorithm>
#include <string>
#include <vector>

#include <sched.h>

#include <gst/gst.h>
#include <gtest/gtest.h>

#include "backends/gstreamer.h"
#include "generated_media.h"

namespace lorvane {
namespace {

// The thread limit of every element playbin plugged that has one, by element name.
std::vector<std::pair<std::string, gint>> threadLimits(GstElement* pipeline) {
    std::vector<std::pair<std::string, gint>> limits;
    GstIterator* iterator = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(iterator, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads")) {
            gint threads = -1;
            g_object_get(element, "max-threads", &threads, nullptr);
            limits.emplace_back(GST_OBJECT_NAME(element), threads);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(iterator);
    return limits;
}

struct ThreadCase {
    const char* name;
    std::string (*file)();
    gint threads;  // kAFewThreads: as many as the cores this process may use, at most four
};

constexpr gint kAFewThreads = -1;

int availableCores() {
    cpu_set_t cores;
    return sched_getaffinity(0, sizeof(cores), &cores) == 0 ? CPU_COUNT(&cores) : 1;
}

void PrintTo(const ThreadCase& entry, std::ostream* out) {
    *out << entry.name;
}

class DecoderThreadsTest : public testing::TestWithParam<ThreadCase> {};

// Left to itself FFmpeg's H.264 decoder starts a frame thread per core of the machine, each
// holding pictures of its own; up to full HD the system player's runs on one, as our engine's
// does, though playbin makes it deep inside its decoding bin. Larger pictures get a few threads,
// never more than the cores the process may run on.
TEST_P(DecoderThreadsTest, TheVideoDecoderRunsOnAsManyThreadsAsItsPicturesNeed) {
    ASSERT_TRUE(initGStreamer());
    PlaybinSettings settings;
    settings.uri = gstreamerUri(GetParam().file());
    settings.video = true;
    settings.soundHeard = false;
    GstElement* pipeline = makePlaybin(settings);
    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PAUSED), GST_STATE_CHANGE_FAILURE);
    // Generous: the machine may be busy.
    EXPECT_EQ(gst_element_get_state(pipeline, nullptr, nullptr, 120 * GST_SECOND),
              GST_STATE_CHANGE_SUCCESS);
    const auto limits = threadLimits(pipeline);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    ASSERT_EQ(limits.size(), 1u);
    const gint expected =
        GetParam().threads == kAFewThreads ? std::min(availableCores(), 4) : GetParam().threads;
    EXPECT_EQ(limits[0].second, expected) << limits[0].first;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DecoderThreadsTest,
    testing::Values(ThreadCase{"Small", [] { return test::h264AacMp4("clip4.mp4", 4); }, 1},
                    ThreadCase{"FullHd",
                               [] {
                                   return test::generatedMedia(
                                       "full_hd.mp4",
                                       "-f lavfi -i testsrc2=size=1920x1080:rate=25:duration=0.2 "
                                       "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -f mp4");
                               },
                               1},
                    ThreadCase{"Larger",
                               [] {
                                   return test::generatedMedia(
                                       "larger_than_full_hd.mp4",
                                       "-f lavfi -i testsrc2=size=2560x1440:rate=25:duration=0.2 "
                                       "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -f mp4");
                               },
                               kAFewThreads}),
    [](const testing::TestParamInfo<ThreadCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lorvane
