#pragma once

#include <memory>
#include <vector>

#include "engine/packet_queue.h"
#include "engine/subtitle_stream.h"
#include "subtitles/ass_track_renderer.h"

namespace lorvane {

class MediaStream;
class SubtitleScene;

// A subtitle track inside the played container: its packets come from the reader while it is
// current and are decoded when the subtitle worker asks for the next message.
class EmbeddedSubtitleStream : public SubtitleStream {
  public:
    static constexpr int kQueueCapacity = 128;

    // `fonts`: the container's attached fonts, for its scripts.
    explicit EmbeddedSubtitleStream(std::shared_ptr<MediaStream> stream,
                                    std::vector<AttachedFont> fonts = {});

    void resetQueue() override;
    void abortQueue() override;
    void finishQueue() override;
    std::string name() const override;
    StreamDescription description() const override;
    bool pushPacket(std::shared_ptr<Packet> packet, bool force) override;
    bool nextMessage(std::shared_ptr<SubtitleMessage>& message) override;
    bool seek(int64_t position) override;
    int streamIndex() const override;
    std::shared_ptr<SubtitleComposer> composer() const override;

  private:
    std::shared_ptr<MediaStream> stream_;
    PacketQueue queue_{kQueueCapacity};
    std::shared_ptr<SubtitleScene> scene_;
};

}  // namespace lorvane
