#pragma once

#include <memory>

struct AVPacket;

namespace lorvane {

// One compressed packet. Shared between the reader and a decoding thread; whoever lets go last
// frees it.
class Packet {
  public:
    static std::shared_ptr<Packet> create();
    // A deep copy: the new packet owns its own copy of the data.
    static std::shared_ptr<Packet> copy(const Packet& source);

    ~Packet();
    Packet(const Packet&) = delete;
    Packet& operator=(const Packet&) = delete;

    AVPacket* get() const { return packet_; }

  private:
    explicit Packet(AVPacket* packet) : packet_(packet) {}

    AVPacket* packet_;
};

}  // namespace lorvane
