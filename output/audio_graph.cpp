/*
 * Runs the sound output as a pull chain. The sink asks render for frames; render copies the
 * engine's bytes from planes_ to staging_, calling the data callback whenever planes_ runs dry,
 * then converts to float and applies gain, equalizer and volume in that order. open must come
 * before start, and stop drops what is still held. render works without lock_, so open and stop
 * may change its buffers only while the sink is not pulling. Finished renders are counted so that
 * drain can tell when the held audio has been used up.
 */
#include "output/audio_graph.h"

#include <chrono>
#include <thread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/diagnostics.h"
#include "output/soft_limiter.h"

namespace lorvane {

AudioGraph::AudioGraph(std::unique_ptr<AudioSink> sink) : sink_(std::move(sink)) {}

AudioGraph::~AudioGraph() {
    if (opened_) {
        sink_->close();
    }
}

// step ends with an open parenthesis that is closed here, as in ": start failed (-1)".
void AudioGraph::fail(const char* step, int status) const {
    throw std::runtime_error(kAudioRenderMessagePrefix + std::string(step) +
                             std::to_string(status) + ")");
}

void AudioGraph::open(uint32_t sampleRate, uint32_t channels, uint32_t layout,
                      DataCallback dataCallback) {
    std::lock_guard guard(lock_);
    if (opened_) {
        sink_->close();
    }
    opened_ = true;
    sampleRate_ = sampleRate;
    channels_ = channels;
    heldFrames_ = 0;
    dataCallback_ = std::move(dataCallback);
    planes_.resize(channels);
    converter_.configure(layout, static_cast<int>(channels));
    staging_.assign(converter_.planeCount(), {});
    equalizer_.configure(sampleRate, static_cast<int>(channels));
    // Gains set before open were just kept in gains_ and reach the equalizer here.
    equalizer_.setGains(gains_);
    const int status =
        sink_->open(static_cast<int>(sampleRate), static_cast<int>(channels),
                    [this](float* samples, int frames) { return render(samples, frames); });
    if (status != 0) {
        fail(": failed to create output node (", status);
    }
}

void AudioGraph::start() {
    std::lock_guard guard(lock_);
    const int status = opened_ ? sink_->start() : -1;
    if (status != 0) {
        fail(": start failed (", status);
    }
}

void AudioGraph::stop() {
    std::lock_guard guard(lock_);
    if (!opened_) {
        return;
    }
    // Returns once the pull has ended, so planes_ can be cleared below although render does not
    // take lock_.
    const int status = sink_->stop();
    if (status != 0) {
        fail(": stop failed (", status);
    }
    // Audio staged before a pause or a seek must never be played.
    planes_.clear();
    heldFrames_ = 0;
}

void AudioGraph::setEqualizerGains(const std::vector<float>& gains) {
    std::lock_guard guard(lock_);
    gains_ = gains;
    if (opened_) {
        equalizer_.setGains(gains_);
    }
}

void AudioGraph::setVolume(float volume) {
    // NaN is caught first because clamp would let it through.
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.5f);
}

int64_t AudioGraph::heldNanoseconds() const {
    if (sampleRate_ == 0) {
        return 0;
    }
    // 4800 held frames at 48000 Hz are 100 ms, to which the sink's own latency is added.
    return heldFrames_ * 1'000'000'000LL / sampleRate_ + sink_->latencyNanoseconds();
}

int AudioGraph::render(float* samples, int frames) {
    // Write ranges into the converter's input, one per plane, all of the first one's size.
    const std::size_t rangeBytes =
        static_cast<std::size_t>(frames) * converter_.bytesPerPlaneFrame();
    std::vector<std::size_t> filled(staging_.size(), 0);
    int delivered = frames;
    for (auto& range : staging_) {
        // Grows but does not shrink, so requests no larger than an earlier one reuse the memory.
        range.resize(std::max(range.size(), rangeBytes));
    }
    for (;;) {
        const std::size_t held = planes_.empty() ? 0 : planes_[0].size();
        // The first plane sets the amount taken from each plane, so the source has to fill them
        // evenly.
        const std::size_t n = staging_.empty() ? 0 : std::min(held, rangeBytes - filled[0]);
        if (n > 0) {
            for (std::size_t i = 0; i < staging_.size() && i < planes_.size(); ++i) {
                std::memcpy(staging_[i].data() + filled[i], planes_[i].data(), n);
                filled[i] += n;
                planes_[i].erase(planes_[i].begin(), planes_[i].begin() + n);
            }
        }
        if (staging_.empty() || filled[0] == rangeBytes) {
            break;
        }
        // Reached with the first plane used up. True leads to another pass that copies what the
        // callback supplied; false ends the request. If 1024 bytes were filled by then at 4 bytes
        // per frame, 256 frames count as delivered.
        if (dataCallback_(planes_)) {
            continue;
        }
        // Nothing to deliver now: the rest of the request is silence.
        delivered = static_cast<int>(filled[0] / converter_.bytesPerPlaneFrame());
        for (std::size_t i = 0; i < staging_.size(); ++i) {
            std::memset(staging_[i].data() + filled[i], 0, rangeBytes - filled[i]);
            filled[i] = rangeBytes;
        }
    }
    heldFrames_ = planes_.empty()
                      ? 0
                      : static_cast<int64_t>(planes_[0].size()) / converter_.bytesPerPlaneFrame();
    converter_.convert(staging_, frames, samples);
    if (const float gain = gain_; gain != 1.0f) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(frames) * channels_; ++i) {
            samples[i] *= gain;
        }
    }
    equalizer_.process(samples, frames);
    // Full volume leaves the samples exactly as the equalizer made them.
    if (const float volume = volume_; volume != 1.0f) {
        SoftLimiter::apply(samples, static_cast<std::size_t>(frames) * channels_, volume);
    }
    {
        // Counted after heldFrames_ is stored, so a drain that sees the new count also sees what
        // was left.
        std::lock_guard guard(drainLock_);
        ++renders_;
    }
    rendered_.notify_all();
    return staging_.empty() ? 0 : delivered;
}

void AudioGraph::drain() {
    {
        // A render that is under way may not have counted what it took: wait for a later one.
        std::unique_lock guard(drainLock_);
        const uint64_t seen = renders_;
        // Gives up after two seconds, as a sink that has stopped pulling finishes no further
        // render.
        rendered_.wait_for(guard, std::chrono::seconds(2),
                           [&] { return renders_ > seen && heldFrames_ == 0; });
    }
    // What the sink has taken is heard within its latency.
    const int64_t latency = std::min<int64_t>(sink_->latencyNanoseconds(), 1'000'000'000);
    if (latency > 0) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(latency));
    }
}

}  // namespace lorvane
