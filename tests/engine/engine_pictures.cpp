/*
 * Runs a clip on a real MediaController and holds the calling thread until the caller's condition
 * is met. Pictures pass from the engine through WakingRender to the caller's render, and each
 * present pokes a shared Wakeups; the Finished state marks it finished. After every wake the
 * waiting thread asks the condition again, so the condition should rest on what the render has
 * received.
 */
#include "engine_pictures.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/media_controller.h"
#include "engine/media_stream.h"
#include "output/audio_graph.h"
#include "output/null_audio_sink.h"
#include "support/test_media.h"

namespace lorvane::test {

namespace {

// Wakes the waiting test at each present and at each state the engine reports.
class Wakeups {
  public:
    void poke() {
        {
            std::lock_guard guard(lock_);
            ++count_;
        }
        signal_.notify_all();
    }
    void finish() {
        {
            std::lock_guard guard(lock_);
            finished_ = true;
        }
        signal_.notify_all();
    }
    // Until `enough` holds (true) or the engine finished without it (false).
    bool waitUntil(const std::function<bool()>& enough) {
        std::unique_lock guard(lock_);
        // Set once, before the loop, so the 120 s cover all the waits together rather than
        // starting afresh at each present.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (;;) {
            // The caller's condition runs without the lock, so a slow one does not hold up a
            // present that is in poke().
            guard.unlock();
            const bool done = enough();
            guard.lock();
            if (done) {
                return true;
            }
            if (finished_) {
                guard.unlock();
                // One last look: the closing pictures may have arrived after the check above but
                // before the end was noted.
                return enough();
            }
            const long seen = count_;
            if (!signal_.wait_until(guard, deadline, [&] { return count_ != seen || finished_; })) {
                return false;
            }
        }
    }

  private:
    std::mutex lock_;
    std::condition_variable signal_;
    long count_ = 0;
    bool finished_ = false;
};

// Passes pictures on and wakes the test after each present.
class WakingRender : public VideoRender {
  public:
    WakingRender(std::shared_ptr<VideoRender> next, std::shared_ptr<Wakeups> wakeups)
        : next_(std::move(next)), wakeups_(std::move(wakeups)) {}
    void setShape(const PictureShape& shape) override { next_->setShape(shape); }
    void draw(const uint8_t* luma, const uint8_t* blue, const uint8_t* red, uint32_t width,
              uint32_t height, uint32_t stride) override {
        next_->draw(luma, blue, red, width, height, stride);
    }
    void present() override {
        // Passed on first, so the render already has the picture when the woken test looks at it.
        next_->present();
        wakeups_->poke();
    }

  private:
    const std::shared_ptr<VideoRender> next_;
    const std::shared_ptr<Wakeups> wakeups_;
};

}  // namespace

bool playPictures(const std::string& name, const std::shared_ptr<VideoRender>& render,
                  const std::function<bool()>& enough, Deinterlacing deinterlacing) {
    const auto wakeups = std::make_shared<Wakeups>();
    // Holds its own share of the Wakeups, which therefore lives as long as the callback does.
    auto onState = [wakeups](MediaController::State state) {
        if (state == MediaController::Finished) {
            wakeups->finish();
        }
    };
    const auto controller = std::make_shared<MediaController>(
        mediaPath(name), nullptr, onState, nullptr,
        std::make_shared<AudioGraph>(std::make_unique<NullAudioSink>()),
        std::make_shared<WakingRender>(render, wakeups), nullptr);
    if (!controller->load() || !controller->videoStream()) {
        return false;
    }
    // Needs the stream that load() chose, and comes before play() so that the first picture is
    // already treated this way.
    controller->videoStream()->setDeinterlacing(deinterlacing);
    controller->play();
    const bool reached = wakeups->waitUntil(enough);
    controller->pause();
    return reached;
}

}  // namespace lorvane::test
