#pragma once

#include <deque>
#include <functional>
#include <memory>

namespace lorvane {

class FormatContext;
class MediaStream;
class Packet;
class SubtitleStream;

// Reads from the place a seek moved to and routes each packet by its stream: to a taker that
// uses it up (decodes it), or else into the read-ahead that the next play queues in order.
class SeekReader {
  public:
    // Returns true when it used the packet up; false leaves it in the read-ahead.
    using Take = std::function<bool(const std::shared_ptr<Packet>&)>;

    // Streams that are not played are null.
    SeekReader(FormatContext& format, const MediaStream* video, const MediaStream* audio,
               const SubtitleStream* subtitles);

    // Reads while `more` holds and the source has packets. A stream without a taker only reads
    // ahead; subtitle packets always do.
    void readWhile(const std::function<bool()>& more, const Take& takeVideo, const Take& takeAudio);

    std::deque<std::shared_ptr<Packet>> video;
    std::deque<std::shared_ptr<Packet>> audio;
    std::deque<std::shared_ptr<Packet>> subtitles;

  private:
    FormatContext& format_;
    const MediaStream* const video_;
    const MediaStream* const audio_;
    const SubtitleStream* const subtitles_;
};

}  // namespace lorvane
