/*
 * Loads a marked subtitle file whole, converts it to UTF-8 and lets FFmpeg read the result through
 * callbacks. The factory returns null as soon as a check fails, before the whole file is read. The
 * I/O context keeps a pointer to its TextInput, which therefore has to outlive whatever reads
 * through it.
 */
#include "engine/text_input.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include <Poco/Path.h>

#include "engine/format_context.h"
#include "text/charset.h"
#include "text/subtitle_extensions.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace lorvane {

namespace {

constexpr int kBufferBytes = 4096;

bool isSideTextFile(const std::string& path) {
    // A path with a scheme is not opened as a local file.
    if (path.find("://") != std::string::npos) {
        return false;
    }
    std::string extension = Poco::Path(path).getExtension();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return isSubtitleExtension(extension);
}

}  // namespace

std::unique_ptr<TextInput> TextInput::forSideFile(const std::string& path) {
    if (!isSideTextFile(path)) {
        return nullptr;
    }
    std::ifstream file(path, std::ios::binary);
    char mark[3] = {};
    file.read(mark, sizeof mark);
    // gcount limits the check to bytes really read; a file that is shorter than the mark buffer or
    // cannot be opened gives fewer than three.
    if (!startsWithByteOrderMark(std::string_view(mark, static_cast<std::size_t>(file.gcount())))) {
        return nullptr;
    }
    // Reading a two-byte file to its end sets the fail bit, and seekg would then do nothing.
    file.clear();
    file.seekg(0);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    auto text = byteOrderMarkedToUTF8(bytes);
    return text ? std::make_unique<TextInput>(std::move(*text)) : nullptr;
}

TextInput::TextInput(std::string bytes) : bytes_(std::move(bytes)) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    // The zero makes the context read-only, and this comes back as opaque in both callbacks.
    io_ = buffer ? avio_alloc_context(buffer, kBufferBytes, 0, this, &TextInput::read, nullptr,
                                      &TextInput::seek)
                 : nullptr;
    if (!io_) {
        // The destructor does not run when the constructor throws, so the buffer is freed here;
        // av_free accepts null.
        av_free(buffer);
        throw std::bad_alloc();
    }
}

TextInput::~TextInput() {
    // FFmpeg may have replaced the buffer it was given.
    av_freep(&io_->buffer);
    avio_context_free(&io_);
}

int TextInput::read(void* opaque, uint8_t* buffer, int size) {
    auto* input = static_cast<TextInput*>(opaque);
    const auto left = static_cast<int64_t>(input->bytes_.size()) - input->position_;
    // The end is reported as AVERROR_EOF, not as a count of 0. With 10000 bytes and requests of
    // 4096, the reads give 4096, 4096 and 1808, then this.
    if (left <= 0) {
        return AVERROR_EOF;
    }
    const int count = static_cast<int>(std::min<int64_t>(left, size));
    std::memcpy(buffer, input->bytes_.data() + input->position_, count);
    input->position_ += count;
    return count;
}

int64_t TextInput::seek(void* opaque, int64_t offset, int whence) {
    auto* input = static_cast<TextInput*>(opaque);
    const auto size = static_cast<int64_t>(input->bytes_.size());
    int64_t position = 0;
    // FFmpeg may combine AVSEEK_FORCE with the origin, so that bit is removed first. AVSEEK_SIZE
    // only asks for the length and leaves the position alone.
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            position = offset;
            break;
        case SEEK_CUR:
            position = input->position_ + offset;
            break;
        case SEEK_END:
            position = size + offset;
            break;
        default:
            return AVERROR(EINVAL);
    }
    if (position < 0) {
        return AVERROR(EINVAL);
    }
    // A seek past the end stops at the end, and negative targets were refused above, so position_
    // stays within 0 to size and the next read there reports the end.
    input->position_ = std::min(position, size);
    return input->position_;
}

}  // namespace lorvane
