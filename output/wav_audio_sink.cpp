#include "output/wav_audio_sink.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace lorvane {

namespace {

void put16(uint8_t*& out, uint16_t value) {
    *out++ = value & 0xff;
    *out++ = value >> 8;
}

void put32(uint8_t*& out, uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

}  // namespace

WavAudioSink::WavAudioSink(const std::string& path, bool realTime)
    : realTime_(realTime), file_(std::fopen(path.c_str(), "wb")) {
    if (!file_) {
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    }
}

WavAudioSink::~WavAudioSink() {
    NullAudioSink::stop();
    writeHeader();
    std::fclose(file_);
}

int WavAudioSink::open(int sampleRate, int channels, Pull pull) {
    const bool sameFormat = sampleRate == this->sampleRate() && channels == this->channels();
    const int status = NullAudioSink::open(sampleRate, channels, std::move(pull));
    // A file holds one format: a stream of another format starts the file over.
    if (!sameFormat) {
        dataBytes_ = 0;
    }
    writeHeader();
    return status;
}

int WavAudioSink::stop() {
    const int status = NullAudioSink::stop();
    writeHeader();
    return status;
}

// The file holds the sound the engine delivered, its own silences included, but not the
// silence of moments when nothing was ready (a slow start, the time after the end): those say
// how busy the machine was, not what the source sounds like.
void WavAudioSink::consume(const float* samples, int frames, int sound) {
    const std::size_t bytes = static_cast<std::size_t>(sound) * channels() * sizeof(float);
    std::fseek(file_, static_cast<long>(44 + dataBytes_), SEEK_SET);
    std::fwrite(samples, 1, bytes, file_);
    dataBytes_ += bytes;
}

// A canonical 44-byte header for IEEE float samples; rewritten as the data grows.
void WavAudioSink::writeHeader() {
    uint8_t header[44];
    uint8_t* out = header;
    const auto data = static_cast<uint32_t>(dataBytes_);
    std::memcpy(out, "RIFF", 4), out += 4;
    put32(out, 36 + data);
    std::memcpy(out, "WAVEfmt ", 8), out += 8;
    put32(out, 16);
    put16(out, 3);  // IEEE float
    put16(out, channels());
    put32(out, sampleRate());
    put32(out, sampleRate() * channels() * 4);
    put16(out, channels() * 4);
    put16(out, 32);
    std::memcpy(out, "data", 4), out += 4;
    put32(out, data);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof header, file_);
    std::fflush(file_);
}

}  // namespace lorvane
