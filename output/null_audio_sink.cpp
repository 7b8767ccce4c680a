#include "output/null_audio_sink.h"

#include "engine/steady_clock.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace lorvane {

NullAudioSink::~NullAudioSink() {
    stop();
}

int NullAudioSink::open(int sampleRate, int channels, Pull pull) {
    stop();
    sampleRate_ = sampleRate;
    channels_ = channels;
    pull_ = std::move(pull);
    return sampleRate > 0 && channels > 0 ? 0 : -1;
}

int NullAudioSink::start() {
    std::lock_guard guard(lock_);
    if (running_ || !pull_) {
        return pull_ ? 0 : -1;
    }
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return 0;
}

int NullAudioSink::stop() {
    {
        std::lock_guard guard(lock_);
        running_ = false;
        signal_.notify_all();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    return 0;
}

void NullAudioSink::close() {
    stop();
}

int64_t NullAudioSink::latencyNanoseconds() const {
    return std::max<int64_t>(due_ - steadyNanoseconds(), 0);
}

void NullAudioSink::run() {
    std::vector<float> block(static_cast<std::size_t>(kBlockFrames) * channels_);
    const auto blockTime = std::chrono::nanoseconds(1'000'000'000LL * kBlockFrames / sampleRate_);
    auto due = std::chrono::steady_clock::now();
    std::unique_lock guard(lock_);
    while (running_) {
        guard.unlock();
        const int sound = pull_(block.data(), kBlockFrames);
        consume(block.data(), kBlockFrames, sound);
        guard.lock();
        // Without pace, keep a device's pace while the source has nothing: not spinning.
        if (paced() || sound < kBlockFrames) {
            // Sleep until the block would have been played, unless stopped first.
            // A late block is made up for; a schedule left from unpaced writing starts anew.
            const auto now = std::chrono::steady_clock::now();
            const bool current = due + std::chrono::seconds(1) > now;
            due = paced() && current ? due + blockTime : now + blockTime;
            due_ = std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch())
                       .count();
            signal_.wait_until(guard, due, [this] { return !running_; });
        }
    }
}

}  // namespace lorvane
