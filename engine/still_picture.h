#pragma once

#include <memory>

namespace lorvane {

class Frame;
class MediaStream;
class Packet;

// The one picture of a still image (a cover's packet, a picture file's). The packet is followed
// by the end of the stream and the decoder drained, since a decoder may hold a picture back
// until then (frame threads, or one that waits for more data); afterwards the decoder is flushed,
// ready for the next picture. Empty when no picture comes; a packet the decoder refuses also
// writes one line on standard error.
std::shared_ptr<Frame> decodeStillPicture(MediaStream& stream, const Packet& packet);

}  // namespace lorvane
