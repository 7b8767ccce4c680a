#include "output/wav_audio_sink.h"

#include <sys/types.h>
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

void put64(uint8_t*& out, uint64_t value) {
    put32(out, value & 0xffffffffu);
    put32(out, value >> 32);
}

void putTag(uint8_t*& out, const char* tag) {
    std::memcpy(out, tag, 4);
    out += 4;
}

}  // namespace

WavAudioSink::WavAudioSink(const std::string& path, bool realTime, uint64_t riffDataLimit)
    : realTime_(realTime), riffDataLimit_(riffDataLimit), file_(std::fopen(path.c_str(), "wb")) {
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
    fseeko(file_, static_cast<off_t>(kHeaderBytes + dataBytes_), SEEK_SET);
    std::fwrite(samples, 1, bytes, file_);
    dataBytes_ += bytes;
}

// The header for IEEE float samples, rewritten as the data grows. Its "JUNK" chunk holds the
// room of the "ds64" chunk, so a file can become RF64 without moving its samples.
void WavAudioSink::writeHeader() {
    uint8_t header[kHeaderBytes];
    uint8_t* out = header;
    const bool rf64 = dataBytes_ > riffDataLimit_;
    // A file that never got sound (a start at the very end) still names a format, so that it
    // reads as empty instead of broken.
    const bool opened = channels() > 0 && sampleRate() > 0;
    const int channels = opened ? this->channels() : 2;
    const int sampleRate = opened ? this->sampleRate() : 48000;
    const int frameBytes = channels * 4;
    putTag(out, rf64 ? "RF64" : "RIFF");
    put32(out, rf64 ? 0xffffffffu : static_cast<uint32_t>(kHeaderBytes - 8 + dataBytes_));
    putTag(out, "WAVE");
    putTag(out, rf64 ? "ds64" : "JUNK");
    put32(out, 28);
    put64(out, rf64 ? kHeaderBytes - 8 + dataBytes_ : 0);
    put64(out, rf64 ? dataBytes_ : 0);
    put64(out, rf64 ? dataBytes_ / frameBytes : 0);
    put32(out, 0);  // no table of other chunks' sizes
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 3);  // IEEE float
    put16(out, channels);
    put32(out, sampleRate);
    put32(out, sampleRate * frameBytes);
    put16(out, frameBytes);
    put16(out, 32);
    putTag(out, "data");
    put32(out, rf64 ? 0xffffffffu : static_cast<uint32_t>(dataBytes_));
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof header, file_);
    std::fflush(file_);
}

}  // namespace lorvane
