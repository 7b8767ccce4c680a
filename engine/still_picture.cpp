/*
 * Turns one packet into at most one frame and leaves the decoder flushed whether the packet was
 * refused or decoded.
 */
#include "engine/still_picture.h"

#include "engine/diagnostics.h"
#include "engine/frame.h"
#include "engine/media_stream.h"
#include "engine/packet.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace lorvane {

std::shared_ptr<Frame> decodeStillPicture(MediaStream& stream, const Packet& packet) {
    AVCodecContext* context = stream.codecContext();
    auto frame = Frame::create();
    int result = avcodec_send_packet(context, packet.get());
    if (result < 0) {
        writeDiagnostic("decode picture failed (" + errorText(result) + ")");
        avcodec_flush_buffers(context);
        return {};
    }
    result = avcodec_receive_frame(context, frame->get());
    // EAGAIN means the decoder wants more input before it gives a picture; other errors skip the
    // drain.
    if (result == AVERROR(EAGAIN)) {
        // Nothing follows: the decoder gives out what it holds.
        avcodec_send_packet(context, nullptr);
        result = avcodec_receive_frame(context, frame->get());
    }
    // Comes after the last receive, since flushing discards held pictures; a drained decoder takes
    // no new packet until it is flushed.
    avcodec_flush_buffers(context);
    return result == 0 ? frame : nullptr;
}

}  // namespace lorvane
