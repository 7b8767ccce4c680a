#include <atomic>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include "support/qt_arguments.h"

#include "output/null_audio_sink.h"
#include "output/route_change.h"
#include "output/sdl_audio_sink.h"
#include "platform/notification_center.h"
#include "support/eventually.h"

namespace lorvane {
namespace {

// Counts pulled frames and lets a test wait for a number of them.
struct PullCounter {
    AudioSink::Pull pull() {
        return [this](float* samples, int frames) {
            std::fill(samples, samples + frames * 2, 0.0f);
            frames_ += frames;
            return frames;
        };
    }
    std::atomic<long> frames_ = 0;
};

template <typename Sink>
void pullsUntilStopped() {
    Sink sink;
    PullCounter counter;
    ASSERT_EQ(sink.open(48000, 2, counter.pull()), 0);
    ASSERT_EQ(sink.start(), 0);
    ASSERT_TRUE(test::eventually([&] { return counter.frames_ >= 4096; }));
    ASSERT_EQ(sink.stop(), 0);
    const long atStop = counter.frames_;
    // Started again, it goes on pulling.
    ASSERT_EQ(sink.start(), 0);
    ASSERT_TRUE(test::eventually([&] { return counter.frames_ >= atStop + 4096; }));
    sink.close();
}

TEST(AudioSinkTest, NullSinkPullsUntilStopped) {
    pullsUntilStopped<NullAudioSink>();
}

// Without a sound card SDL falls back to its dummy driver, which pulls at real-time pace.
TEST(AudioSinkTest, DeviceSinkPullsUntilStopped) {
    pullsUntilStopped<SdlAudioSink>();
}

TEST(RouteChangeTest, LosingTheDevicePostsOnTheMainThread) {
    test::QtArguments arguments;
    QCoreApplication application(arguments.argc, arguments.argv);
    std::vector<std::thread::id> deliveries;
    const int token = NotificationCenter::defaultCenter().addObserver(
        "HeadSetUnpluggedNotification", [&] { deliveries.push_back(std::this_thread::get_id()); });
    std::thread([] {
        audioRouteChanged(kRouteChangeNewDeviceAvailable);
        audioRouteChanged(kRouteChangeOldDeviceUnavailable);
    }).join();
    ASSERT_TRUE(test::eventually([&] {
        QCoreApplication::processEvents();
        return !deliveries.empty();
    }));
    QCoreApplication::processEvents();
    NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0], std::this_thread::get_id());
}

}  // namespace
}  // namespace lorvane
