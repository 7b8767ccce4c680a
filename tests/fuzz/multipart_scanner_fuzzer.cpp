// Upload bodies come from any client on the network. Input: the first byte picks where the body
// is split in two, as it may arrive in two reads; then the boundary up to a line feed; then the
// body. The parts must not depend on how the body arrives.

#include <string>
#include <string_view>
#include <vector>

#include "fuzz_checks.h"
#include "transfer/multipart_scanner.h"

using lorvane::MultipartScanner;
using lorvane::fuzz::require;

namespace {

struct Part {
    std::string head, data;
    bool operator==(const Part&) const = default;
};

struct Scanned {
    std::vector<Part> parts;
    bool finished = false;
    bool failed = false;
};

Scanned scan(std::string_view boundary, const std::vector<std::string_view>& pieces) {
    Scanned result;
    MultipartScanner scanner(
        boundary,
        [&](std::string_view head) {
            require(head.size() <= MultipartScanner::kMaxHeadSize, "heads stay within the limit");
            require(!result.finished, "no part after the closing delimiter");
            result.parts.push_back({std::string(head), ""});
        },
        [&](const char* data, std::size_t size) {
            require(!result.parts.empty(), "data comes inside a part");
            result.parts.back().data.append(data, size);
        });
    std::size_t fed = 0;
    for (const auto piece : pieces) {
        scanner.feed(piece);
        fed += piece.size();
        require(!(scanner.finished() && scanner.failed()),
                "finished and failed exclude each other");
    }
    result.finished = scanner.finished();
    result.failed = scanner.failed();
    std::size_t out = 0;
    for (const auto& part : result.parts) {
        out += part.head.size() + part.data.size();
    }
    require(out <= fed, "no more comes out than went in");
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view input = lorvane::fuzz::bytesOf(data + 1, size - 1);
    const auto lineFeed = input.find('\n');
    if (lineFeed == std::string_view::npos || lineFeed == 0 || lineFeed > 70) {
        return 0;  // a boundary has 1 to 70 characters
    }
    const std::string_view boundary = input.substr(0, lineFeed);
    const std::string_view body = input.substr(lineFeed + 1);
    const std::size_t split = body.size() * data[0] / 256;

    const Scanned whole = scan(boundary, {body});
    const Scanned pieces = scan(boundary, {body.substr(0, split), body.substr(split)});
    require(whole.finished == pieces.finished, "the end is found however the body arrives");
    if (whole.finished) {
        require(whole.parts == pieces.parts, "the parts do not depend on how the body arrives");
    }
    return 0;
}
