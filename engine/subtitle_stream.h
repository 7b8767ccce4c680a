#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/stream_description.h"

namespace lorvane {

class Packet;
class SubtitleComposer;
struct SubtitleMessage;

// One selectable subtitle track: embedded in the container (fed by the reader) or read in advance
// from a side file.
class SubtitleStream {
  public:
    virtual ~SubtitleStream() = default;

    virtual void resetQueue() = 0;
    virtual void abortQueue() = 0;
    virtual void finishQueue() = 0;
    virtual std::string name() const = 0;
    // The language and title its container gives it; a side file has none.
    virtual StreamDescription description() const { return {}; }
    // False when the packet was refused because the queue is aborted.
    virtual bool pushPacket(std::shared_ptr<Packet> packet, bool force) = 0;
    // False when nothing more is available; true otherwise, with `message` possibly empty.
    virtual bool nextMessage(std::shared_ptr<SubtitleMessage>& message) = 0;
    virtual bool seek(int64_t position) = 0;
    // The container stream index, or -1 when the stream is not demuxed with the media.
    virtual int streamIndex() const = 0;
    // What draws the track over the pictures (styles, positions, pictures), when it can be drawn
    // so; empty for a track that only has text to show.
    virtual std::shared_ptr<SubtitleComposer> composer() const { return {}; }
};

}  // namespace lorvane
