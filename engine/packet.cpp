/*
 * Wraps an FFmpeg packet in a shared owner, either empty or as a deep copy of another, and frees
 * it with the last reference.
 */
#include "engine/packet.h"

#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/packet.h>
}

namespace lorvane {

std::shared_ptr<Packet> Packet::create() {
    AVPacket* packet = av_packet_alloc();
    if (!packet) {
        throw std::bad_alloc();
    }
    return std::shared_ptr<Packet>(new Packet(packet));
}

std::shared_ptr<Packet> Packet::copy(const Packet& source) {
    auto result = create();
    AVPacket* target = result->get();
    const AVPacket* from = source.get();
    if (from->size > 0) {
        if (av_new_packet(target, from->size) < 0) {
            throw std::bad_alloc();
        }
        std::memcpy(target->data, from->data, from->size);
    }
    // The properties come after the allocation because av_new_packet resets the packet's fields to
    // their defaults.
    av_packet_copy_props(target, from);
    return result;
}

Packet::~Packet() {
    av_packet_free(&packet_);
}

}  // namespace lorvane
