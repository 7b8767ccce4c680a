// The reading worker, the audio pre-render and the output's data callback of MediaController.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>

#include "engine/audio_render.h"
#include "engine/diagnostics.h"
#include "engine/format_context.h"
#include "engine/frame.h"
#include "engine/media_controller.h"
#include "engine/media_stream.h"
#include "engine/media_synchronizer.h"
#include "engine/packet.h"
#include "engine/resampler.h"
#include "engine/subtitle_stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

namespace lorvane {

namespace {

uint32_t layoutCode(AVSampleFormat format) {
    switch (format) {
        case AV_SAMPLE_FMT_FLT:
            return AudioRender::Float32Interleaved;
        case AV_SAMPLE_FMT_S16P:
            return AudioRender::Int16Planar;
        case AV_SAMPLE_FMT_FLTP:
            return AudioRender::Float32Planar;
        default:
            return AudioRender::Int16Interleaved;
    }
}

// Bytes of one plane of `samples` samples in `format`.
int planeBytes(int channels, int samples, AVSampleFormat format, int align) {
    const int bytes = av_samples_get_buffer_size(nullptr, channels, samples, format, align);
    if (bytes < 0) {
        return 0;
    }
    return av_sample_fmt_is_planar(format) ? bytes / channels : bytes;
}

// Audio further ahead of the pictures than this waits for them with silence.
constexpr int64_t kLeadForSilence = 200'000'000;

// The playing time (ns) of the plane list of `stream`'s output format.
int64_t planesDuration(const MediaStream& stream, const std::vector<std::vector<uint8_t>>& planes) {
    const int frameBytes = planeBytes(stream.outputChannels(), 1, stream.outputSampleFormat(), 1);
    const auto frames = planes.empty() || frameBytes == 0 ? 0 : planes[0].size() / frameBytes;
    return static_cast<int64_t>(frames * 1'000'000'000 / stream.codecContext()->sample_rate);
}

// Puts `nanoseconds` of silence in front of what the plane list holds.
void prependSilence(const MediaStream& stream, int64_t nanoseconds,
                    std::vector<std::vector<uint8_t>>& planes) {
    const auto samples =
        static_cast<std::size_t>(stream.codecContext()->sample_rate * (nanoseconds / 1e9));
    const std::size_t bytes =
        samples * planeBytes(stream.outputChannels(), 1, stream.outputSampleFormat(), 1);
    planes.resize(stream.planeCount());
    for (auto& plane : planes) {
        plane.insert(plane.begin(), bytes, 0);
    }
}

}  // namespace

bool MediaController::packetizerWorkerFunction() {
    if (outputFailed_) {
        finishSource();
        return false;
    }
    auto packet = std::move(refusedPacket_);
    if (!packet) {
        int error = 0;
        packet = formatContext_->readPacket(error);
        if (error == AVERROR_EOF || error == AVERROR(EIO)) {
            finishSource();
            return false;
        }
        if (error == AVERROR_EXIT) {
            return false;  // interrupted: the owner is going away
        }
        if (error < 0) {
            return readFailed(error);
        }
        readFailures_ = 0;
    }
    if (!routePacket(packet)) {
        // Queues aborted by a pause end the reader quietly, keeping the packet for the next
        // play; a failed output ends the source.
        refusedPacket_ = std::move(packet);
        if (outputFailed_) {
            finishSource();
        }
        return false;
    }
    return true;
}

// A damaged stretch is skipped, but a demuxer that fails again and again (a fragment index
// pointing past its data fails every read after it) would spin for ever: the source ends. Each
// kind of failure is written once.
bool MediaController::readFailed(int error) {
    if (state_ != Playing) {
        return false;
    }
    if (readFailures_ == 0 || error != lastReadError_) {
        writeDiagnostic(std::string(kControllerMessagePrefix) + ": read packet failed(" +
                        errorText(error) + ")");
    }
    lastReadError_ = error;
    if (++readFailures_ >= kReadFailureLimit) {
        readFailures_ = 0;
        finishSource();
        return false;
    }
    return true;
}

// Queues take copies of the pointer: a refused packet stays with the caller.
bool MediaController::routePacket(const std::shared_ptr<Packet>& packet) {
    const int index = packet->get()->stream_index;
    if (videoStream_ && index == videoStream_->index()) {
        // Until audio has data, and while the scheduler waits for audio, video must not block the
        // reader: only the audio queue can make progress then.
        bool force = true;
        if (audioQueued_) {
            force = synchronizer_->picturesWaitForSound();
        }
        if (!videoQueue_.push(packet, force)) {
            return false;
        }
        videoQueued_ = true;
        return true;
    }
    if (audioStream_ && index == audioStream_->index()) {
        if (!audioQueue_.push(packet, !videoQueued_)) {
            return false;
        }
        audioQueued_ = true;
        return true;
    }
    if (secondarySubtitleStream_ && index == secondarySubtitleStream_->streamIndex()) {
        routeSecondarySubtitle(packet);
    }
    if (subtitleStream_ && index == subtitleStream_->streamIndex()) {
        return subtitleStream_->pushPacket(packet, !(audioQueued_ && videoQueued_));
    }
    return true;
}

// The end of the source, on the reading thread: let the pipeline drain, then report.
void MediaController::finishSource() {
    videoQueue_.finish();
    audioQueue_.finish();
    if (subtitleStream_) {
        subtitleStream_->finishQueue();
    }
    audioPrerender_.join();
    videoPrerender_.join();
    subtitleDecoder_.join();
    videoScheduler_.join();
    drainAudioOutput();
    // A pause that claimed the state meanwhile stops the output and reports instead. Claimed
    // under the position lock: see positionWatcherWorkerFunction.
    State expected = Playing;
    {
        std::lock_guard guard(positionLock_);
        if (!state_.compare_exchange_strong(expected, Finished)) {
            return;
        }
    }
    joinAudioStartThread();
    if (audioRender_) {
        audioRender_->stop();
    }
    if (stateCallback_) {
        stateCallback_(Finished);
    }
}

// Lets the output play what it still holds before the end is reported: stopping it at once
// would cut off the last block of the sound.
void MediaController::drainAudioOutput() {
    if (audioRender_ && audioOutputOpened_ && !outputFailed_ && state_ == Playing) {
        audioRender_->drain();
    }
}

bool MediaController::audioPrerenderWorkerFunction() {
    if (!audioStream_) {
        return false;
    }
    // A pause leaves the packet in decoding and the block it refused for the next play.
    std::shared_ptr<Packet> packet = std::move(decodingAudio_);
    std::shared_ptr<Frame> block = std::move(refusedBlock_);
    if (!packet && (block || !audioQueue_.pop(packet))) {
        // At the end the decoder gives up the blocks it held back, then the time-stretch what
        // it holds, then the hand-over ends.
        if (block || (audioQueue_.ended() && (block = audioStream_->drainAudio()))) {
            return handOverAudioBlock(std::move(block));
        }
        if (audioQueue_.ended() && !handOverStretchEnd()) {
            return false;
        }
        // Wait until the output has taken the last block, then end the hand-over: from now on
        // the output plays silence and the pictures no longer wait for the sound. When a pause
        // aborted the queue, the next play resets the clock anyway.
        return audioHandOver_.first([this] {
            synchronizer_->endAudio();
            return false;
        });
    }
    for (;;) {
        if (!block) {
            bool error = false;
            block = audioStream_->decodeAudio(*packet, error);
            if (!block) {
                return true;
            }
        }
        if (!audioOutputOpened_ && !openAudioOutput()) {
            return false;
        }
        if (!audioHandOver_.first([&] { return fillAudioBuffer(*block); })) {
            if (!outputFailed_) {
                decodingAudio_ = std::move(packet);
                refusedBlock_ = std::move(block);
            }
            return false;
        }
        block.reset();
    }
}

// A block without a packet behind it (the decoder's last ones); a pause keeps it for the next
// play.
bool MediaController::handOverAudioBlock(std::shared_ptr<Frame> block) {
    if (!audioOutputOpened_ && !openAudioOutput()) {
        return false;
    }
    if (!audioHandOver_.first([&] { return fillAudioBuffer(*block); })) {
        if (!outputFailed_) {
            refusedBlock_ = std::move(block);
        }
        return false;
    }
    return true;
}

bool MediaController::openAudioOutput() {
    const AVCodecContext* decoder = audioStream_->codecContext();
    try {
        audioRender_->open(decoder->sample_rate, audioStream_->outputChannels(),
                           layoutCode(audioStream_->outputSampleFormat()),
                           [this](std::vector<std::vector<uint8_t>>& planes) {
                               return audioRenderCallback(planes);
                           });
    } catch (const std::exception& error) {
        failOutput(error.what());
        return false;
    }
    joinAudioStartThread();
    audioStartThread_ = std::thread([this, render = audioRender_] {
        try {
            render->start();
        } catch (const std::exception& error) {
            failOutput(error.what());
        }
    });
    audioOutputOpened_ = true;
    return true;
}

// An output that cannot play ends the source instead of leaving the other workers waiting for
// it: everything that waits is woken as by a pause, and the reader reports the end. Runs on a
// worker's thread, so it joins nobody.
void MediaController::failOutput(const std::string& report) {
    writeDiagnostic(report);
    outputFailed_ = true;
    wakeWorkers();
}

// Runs on the pre-render thread while it holds the audio hand-over.
bool MediaController::fillAudioBuffer(const Frame& block) {
    const AVFrame* frame = block.get();
    const AVSampleFormat format = audioStream_->outputSampleFormat();
    const int planes = audioStream_->planeCount();
    audioBuffer_.resize(planes);
    std::vector<const uint8_t*> sources(planes);
    int blockBytes = 0;
    int samples = frame->nb_samples;
    const auto& resampler = audioStream_->resampler();
    if (!resampler) {
        blockBytes = planeBytes(audioStream_->outputChannels(), frame->nb_samples, format, 1);
        for (int i = 0; i < planes; ++i) {
            sources[i] = frame->extended_data[i];
        }
    } else {
        SwrContext* context = resampler->get();
        const int64_t delay = swr_get_delay(context, resampler->inputRate());
        const int capacity =
            static_cast<int>(av_rescale_rnd(delay + frame->nb_samples, resampler->outputRate(),
                                            resampler->inputRate(), AV_ROUND_UP));
        const int capacityBytes = planeBytes(resampler->channels(), capacity, format, 0);
        auto& buffers = resampler->planeBuffers();
        buffers.resize(resampler->planeCount());
        std::vector<uint8_t*> outputs;
        for (auto& buffer : buffers) {
            buffer.resize(capacityBytes);
            outputs.push_back(buffer.data());
        }
        outputs.push_back(nullptr);
        const int converted =
            swr_convert(context, outputs.data(), capacity,
                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        samples = std::max(converted, 0);
        blockBytes = planeBytes(resampler->channels(), samples, format, 1);
        for (int i = 0; i < planes; ++i) {
            buffers[i].resize(blockBytes);
            sources[i] = buffers[i].data();
        }
    }
    if (speed_ != 1.0 && stretchAudio(sources, samples)) {
        return true;
    }
    for (int i = 0; i < planes; ++i) {
        audioBuffer_[i].assign(sources[i], sources[i] + blockBytes);
    }
    // A device plays what it takes only after its own delay: the clock takes that off.
    synchronizer_->stageAudio(audioStream_->position(), audioRender_->outputLatencyNanoseconds());
    if (!videoStream_) {
        reportLoopEnd(audioStream_->position());
    }
    return true;
}

// The block at another speed, in the hand-over; false when the stretch failed, and the block then
// plays as it is.
bool MediaController::stretchAudio(const std::vector<const uint8_t*>& sources, int samples) {
    const double speed = speed_;
    if (!tempo_) {
        tempo_ = std::make_unique<TempoStage>(audioStream_->codecContext()->sample_rate,
                                              audioStream_->outputChannels(),
                                              audioStream_->outputSampleFormat());
    }
    tempo_->setSpeed(speed);
    int64_t position = 0;
    if (!tempo_->process(sources, samples, audioStream_->position(), audioBuffer_, position)) {
        return false;
    }
    synchronizer_->stageAudio(position, audioRender_->outputLatencyNanoseconds(), speed);
    if (!videoStream_) {
        reportLoopEnd(position);
    }
    return true;
}

// At the end of the sound the stretch gives what it still holds; false when a pause stopped the
// hand-over.
bool MediaController::handOverStretchEnd() {
    std::vector<std::vector<uint8_t>> rest;
    int64_t position = 0;
    if (!tempo_ || speed_ == 1.0 || !tempo_->flush(rest, position)) {
        return true;
    }
    const double speed = tempo_->speed();
    return audioHandOver_.first([&] {
        audioBuffer_.swap(rest);
        synchronizer_->stageAudio(position, audioRender_->outputLatencyNanoseconds(), speed);
        return true;
    });
}

void MediaController::reportLoopEnd(int64_t reached) {
    if (reached >= loopEnd_ && loopEndCallback_ && loopArmed_.exchange(false)) {
        loopEndCallback_();
    }
}

void MediaController::setSpeed(double speed) {
    speed_ = std::clamp(speed, TempoStage::kSlowest, TempoStage::kFastest);
}

bool MediaController::audioRenderCallback(std::vector<std::vector<uint8_t>>& planes) {
    // Without a packet the video pre-render has no picture to catch up with, and once the reader
    // waits for room in the full audio queue none can come before the sound moves on: the
    // pictures have ended (or pause for a while), and the sound must neither wait for them nor
    // be held back. The queues' locks are leaves: take them before the synchronizer's.
    const bool noPictureQueued = videoQueue_.size() == 0;
    const bool pictureStarved =
        noPictureQueued && audioQueue_.size() >= static_cast<std::size_t>(kQueueCapacity);
    const auto turn = synchronizer_->audioTurn(pictureStarved);
    if (!turn) {
        return false;
    }
    const int64_t lead = turn->lead;
    if (turn->first) {
        return handOverFirstAudio(planes);
    }
    if (lead >= kLeadForSilence && !noPictureQueued) {
        // Audio is ahead of the picture: play silence until the picture catches up. The silence
        // stands for the stretch of the time line the pictures still have to cover before the
        // sound that waits in the hand-over.
        planes.resize(audioStream_->planeCount());
        for (auto& plane : planes) {
            plane.clear();
        }
        prependSilence(*audioStream_, lead, planes);
        synchronizer_->handOutSilence();
        return true;
    }
    return audioHandOver_.second([&] {
        planes.swap(audioBuffer_);
        synchronizer_->handOutAudio(planesDuration(*audioStream_, planes), false);
        return true;
    });
}

// The first block after play, judged by its own time once it is staged: until then the clock
// still holds the reset's zero. The scheduler holds its first picture until this hand-over is
// done, so the pictures' clock is where they start, and sound that starts later is preceded by
// the silence that covers the difference.
bool MediaController::handOverFirstAudio(std::vector<std::vector<uint8_t>>& planes) {
    return audioHandOver_.second([&] {
        planes.swap(audioBuffer_);
        const int64_t duration = planesDuration(*audioStream_, planes);
        const int64_t lead = synchronizer_->firstBlockLead();
        if (lead >= kLeadForSilence) {
            prependSilence(*audioStream_, lead, planes);
        }
        synchronizer_->handOutAudio(duration, true);
        return true;
    });
}
int64_t MediaController::audioPlayingNanoseconds() {
    return heardAudio().value_or(0);
}

std::optional<int64_t> MediaController::heardAudio() {
    return synchronizer_->heardAudio(audioRender_ ? audioRender_->heldNanoseconds() : 0);
}

// Reports at once after play, then once a second. It sleeps on a condition that a pause wakes,
// so a second's sleep never holds a pause up and playback costs one wake-up a second. It reads
// the position under the position lock, not the controller lock, which a pause holds while it
// stops this worker: the streams change only while not playing, and the end of the source leaves
// Playing under the position lock, so the read never meets a change of stream.
bool MediaController::positionWatcherWorkerFunction() {
    std::unique_lock guard(positionLock_);
    if (positionCounter_++ > 0) {
        positionSignal_.wait_for(guard, std::chrono::seconds(1),
                                 [this] { return positionWatcherStopping_; });
    }
    if (positionWatcherStopping_) {
        return false;
    }
    const double fraction = unlockedPosition();
    guard.unlock();
    if (positionCallback_) {
        positionCallback_(fraction);
    }
    return true;
}

void MediaController::setPositionWatcherStopping(bool stopping) {
    {
        std::lock_guard guard(positionLock_);
        positionWatcherStopping_ = stopping;
    }
    positionSignal_.notify_all();
}

}  // namespace lorvane
