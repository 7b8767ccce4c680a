#include "text/dialogue_text.h"

#include <cctype>

namespace lorvane {

namespace {

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool isScript(std::string_view file) {
    return file.find("[Script Info]") != std::string_view::npos ||
           file.find("[Events]") != std::string_view::npos ||
           file.find("\nDialogue:") != std::string_view::npos;
}

// The text field of an ASS "Dialogue:" line: everything after its ninth comma.
std::string_view dialogueField(std::string_view line) {
    std::size_t at = 0;
    for (int comma = 0; comma < 9; ++comma) {
        at = line.find(',', at);
        if (at == std::string_view::npos) {
            return {};
        }
        ++at;
    }
    return line.substr(at);
}

bool isCounterOrTiming(std::string_view line) {
    if (line.find("-->") != std::string_view::npos) {
        return true;
    }
    for (const char c : line) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && !isAsciiSpace(c)) {
            return false;
        }
    }
    return true;
}

// Drops {...} override tags, <...> markup and the ASS escapes \N, \n and \h.
std::string withoutTags(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            const auto end = text.find('}', i);
            if (end != std::string_view::npos) {
                i = end;
                continue;
            }
        }
        if (c == '<' && i + 1 < text.size()) {
            const std::size_t name = text[i + 1] == '/' ? i + 2 : i + 1;
            const auto end = text.find('>', i);
            if (name < text.size() && std::isalpha(static_cast<unsigned char>(text[name])) &&
                end != std::string_view::npos) {
                i = end;
                continue;
            }
        }
        if (c == '\\' && i + 1 < text.size() &&
            (text[i + 1] == 'N' || text[i + 1] == 'n' || text[i + 1] == 'h')) {
            result += ' ';
            ++i;
            continue;
        }
        result += c;
    }
    return result;
}

bool isWebVtt(std::string_view file) {
    if (file.substr(0, 3) == "\xEF\xBB\xBF") {
        file.remove_prefix(3);
    }
    return file.substr(0, 6) == "WEBVTT" && (file.size() == 6 || isAsciiSpace(file[6]));
}

// The line of `file` that starts at `start`, without its line end; `start` moves to the next.
std::string_view nextLine(std::string_view file, std::size_t& start) {
    std::size_t end = file.find('\n', start);
    if (end == std::string_view::npos) {
        end = file.size();
    }
    std::string_view line = file.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// The cue text of a WebVTT file. Only a cue's timing line is followed by dialogue: the header
// block, NOTE, STYLE and REGION blocks (which may not hold "-->") and a cue's identifier come
// before any timing line of their block, so they are left out.
std::string webVttDialogue(std::string_view file) {
    std::string result;
    bool inCueText = false;
    for (std::size_t start = 0; start < file.size();) {
        const std::string_view line = nextLine(file, start);
        if (line.empty()) {
            inCueText = false;
        } else if (line.find("-->") != std::string_view::npos) {
            inCueText = true;
        } else if (inCueText) {
            result += withoutTags(line);
            result += '\n';
        }
    }
    return result;
}

}  // namespace

std::string dialogueText(std::string_view file) {
    if (isWebVtt(file)) {
        return webVttDialogue(file);
    }
    const bool script = isScript(file);
    std::string result;
    for (std::size_t start = 0; start < file.size();) {
        std::string_view line = nextLine(file, start);
        if (script) {
            if (line.substr(0, 9) != "Dialogue:") {
                continue;  // header, styles, comments
            }
            line = dialogueField(line);
        } else if (isCounterOrTiming(line)) {
            continue;
        }
        result += withoutTags(line);
        result += '\n';
    }
    return result;
}

std::string nonAsciiWords(std::string_view text) {
    std::string result;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isAsciiSpace(text[i])) {
            ++i;
        }
        const std::size_t begin = i;
        bool nonAscii = false;
        while (i < text.size() && !isAsciiSpace(text[i])) {
            nonAscii = nonAscii || static_cast<unsigned char>(text[i]) >= 0x80;
            ++i;
        }
        if (nonAscii) {
            if (!result.empty()) {
                result += ' ';
            }
            result.append(text.substr(begin, i - begin));
        }
    }
    return result;
}

}  // namespace lorvane
