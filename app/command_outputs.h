#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "backends/player_outputs.h"

namespace lorvane {

class AudioGraph;
class GLVideoRender;
class WavAudioSink;

// The outputs of `lorvane play`, kept for the whole list: one audio graph (the device, a null
// output or a WAV file), the window's video surface or nothing, and the subtitles that the window
// shows or nobody sees. The logs of --sync-log and --sub-log wrap them.
class CommandOutputs : public PlayerOutputs {
  public:
    CommandOutputs(std::shared_ptr<AudioGraph> audio, WavAudioSink* wavSink,
                   std::shared_ptr<VideoRender> video, std::shared_ptr<GLVideoRender> surface,
                   std::shared_ptr<SubtitleRender> subtitles);

    std::shared_ptr<AudioRender> createAudioRender() override;
    std::shared_ptr<VideoRender> createVideoRender() override;
    std::shared_ptr<SubtitleRender> createSubtitleRender() override;
    void setFill(bool fill) override;
    bool isFill() override;
    void setViewSize(int width, int height) override;
    bool isSoundHeard() override { return soundHeard_; }
    // False when the sound goes to the null output.
    void setSoundHeard(bool heard) { soundHeard_ = heard; }

  private:
    std::shared_ptr<AudioGraph> audio_;
    WavAudioSink* wavSink_;
    std::shared_ptr<VideoRender> video_;
    std::shared_ptr<GLVideoRender> surface_;
    std::shared_ptr<SubtitleRender> subtitles_;
    bool soundHeard_ = true;
};

}  // namespace lorvane
