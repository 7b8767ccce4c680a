#include "app/command_outputs.h"

#include "output/audio_graph.h"
#include "output/gl_video_render.h"
#include "output/wav_audio_sink.h"

namespace lorvane {

CommandOutputs::CommandOutputs(std::shared_ptr<AudioGraph> audio, WavAudioSink* wavSink,
                               std::shared_ptr<VideoRender> video,
                               std::shared_ptr<GLVideoRender> surface,
                               std::shared_ptr<SubtitleRender> subtitles)
    : audio_(std::move(audio)),
      wavSink_(wavSink),
      video_(std::move(video)),
      surface_(std::move(surface)),
      subtitles_(std::move(subtitles)) {}

// Asked first for every file. A WAV file is written as fast as decoded for sound alone.
std::shared_ptr<AudioRender> CommandOutputs::createAudioRender() {
    if (wavSink_) {
        wavSink_->setRealTime(false);
    }
    return audio_;
}

// Asked only for video items: with pictures the WAV file keeps their pace, or the sound would
// run ahead and the engine would fill the gap with silence.
std::shared_ptr<VideoRender> CommandOutputs::createVideoRender() {
    if (wavSink_) {
        wavSink_->setRealTime(true);
    }
    return video_;
}

std::shared_ptr<SubtitleRender> CommandOutputs::createSubtitleRender() {
    return subtitles_;
}

void CommandOutputs::setFill(bool fill) {
    if (surface_) {
        surface_->setFill(fill);
    }
}

bool CommandOutputs::isFill() {
    return surface_ && surface_->isFill();
}

void CommandOutputs::setViewSize(int width, int height) {
    if (surface_) {
        surface_->setViewSize(width, height);
    }
}

}  // namespace lorvane
