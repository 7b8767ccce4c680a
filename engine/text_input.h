#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct AVIOContext;

namespace lorvane {

// Bytes served to FFmpeg from memory instead of the file they came from: a side text file that
// was converted to UTF-8 before FFmpeg reads it.
class TextInput {
  public:
    // The converted text of a local subtitle file that starts with a byte-order mark; empty for
    // every other source, which FFmpeg reads itself.
    static std::unique_ptr<TextInput> forSideFile(const std::string& path);

    explicit TextInput(std::string bytes);
    ~TextInput();
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    // For AVFormatContext::pb, with AVFMT_FLAG_CUSTOM_IO: this object frees it.
    AVIOContext* io() const { return io_; }

  private:
    static int read(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    std::string bytes_;
    int64_t position_ = 0;
    AVIOContext* io_ = nullptr;
};

}  // namespace lorvane
