// FTP control connections come from any client on the network. Input: the first byte picks
// where the rest is split in two, as it may arrive in two reads; the rest is what the client
// sent. Each command line's argument is then read as a path in the working directory "/a/b".

#include <string>
#include <string_view>
#include <vector>

#include "fuzz_checks.h"
#include "transfer/ftp/control_line_reader.h"
#include "transfer/ftp/path_resolver.h"

using lorvane::ftp::ControlLineReader;
using lorvane::ftp::PathResolver;
using lorvane::fuzz::require;

namespace {

struct Read {
    std::vector<std::string> lines;
    bool overflowed = false;
};

Read readLines(const std::vector<std::string_view>& pieces) {
    ControlLineReader reader;
    for (const auto piece : pieces) {
        reader.feed(piece);
    }
    Read read;
    // ABOR may be taken out of turn while a transfer runs; the other lines keep their order.
    if (const auto abort = reader.takeVerb("ABOR")) {
        require(ControlLineReader::verbOf(*abort) == "ABOR", "takeVerb takes that verb");
        read.lines.push_back(*abort);
    }
    while (const auto line = reader.takeLine()) {
        read.lines.push_back(*line);
    }
    read.overflowed = reader.overflowed();
    return read;
}

void checkPath(const std::string& argument) {
    const std::string path = PathResolver::normalize("/a/b", argument);
    require(!path.empty() && path.front() == '/', "a normalised path starts at the root");
    require(path == "/" || path.back() != '/', "no slash at the end but the root's");
    require(path.find("//") == std::string::npos, "no empty component");
    const std::string padded = path + "/";
    require(padded.find("/../") == std::string::npos, "no parent component is left");
    require(padded.find("/./") == std::string::npos, "no current-folder component is left");
    require(PathResolver::normalize("/", path) == path, "a normalised path stays as it is");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view input = lorvane::fuzz::bytesOf(data + 1, size - 1);
    const std::size_t split = input.size() * data[0] / 256;

    const Read whole = readLines({input});
    const Read pieces = readLines({input.substr(0, split), input.substr(split)});
    require(whole.lines == pieces.lines, "lines do not depend on how the bytes arrive");
    require(whole.overflowed == pieces.overflowed, "overflow does not depend on the reads");
    for (const auto& line : whole.lines) {
        require(line.size() <= ControlLineReader::kMaxLine, "lines stay within the limit");
        require(line.find('\n') == std::string::npos, "a line holds no line feed");
        const std::string verb = ControlLineReader::verbOf(line);
        require(verb.size() <= line.size(), "the verb is part of the line");
        for (const char c : verb) {
            require(c != ' ' && !(c >= 'a' && c <= 'z'), "verbs are single upper-case words");
        }
        checkPath(line.size() > verb.size() ? line.substr(verb.size() + 1) : "");
    }
    return 0;
}
