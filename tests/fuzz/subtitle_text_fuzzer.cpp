// Decoded subtitles carry whatever text the file held, and timestamps that may be missing or
// absurd. Input, one item a line:
//   first line   "PTS END_DISPLAY_TIME" (decimal; the subtitle's times)
//   "H..."       a line of the ASS script header (without any, the standard format applies)
//   "A..."/"T..." an ASS or text rectangle with the rest of the line
//   "N"/"M"      an ASS or text rectangle without text
//   "B"          a picture rectangle

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/subtitle.h"
#include "engine/subtitle_message.h"
#include "fuzz_checks.h"
#include "subtitles/subtitle_text.h"
#include "text/ass_parser.h"

using lorvane::fuzz::require;

namespace {

constexpr unsigned kMostRectangles = 64;

void addRectangle(AVSubtitle& subtitle, AVSubtitleType type, const char* text) {
    subtitle.rects = static_cast<AVSubtitleRect**>(
        av_realloc(subtitle.rects, sizeof(AVSubtitleRect*) * (subtitle.num_rects + 1)));
    auto* rect = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
    rect->type = type;
    if (type == SUBTITLE_ASS) {
        rect->ass = text ? av_strdup(text) : nullptr;
    } else if (type == SUBTITLE_TEXT) {
        rect->text = text ? av_strdup(text) : nullptr;
    }
    subtitle.rects[subtitle.num_rects++] = rect;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input(lorvane::fuzz::bytesOf(data, size));
    std::string header;
    std::string rectangles;  // one type letter per rectangle, then the texts
    std::vector<std::string> texts;
    int64_t pts = 0;
    uint32_t endDisplayTime = 0;

    std::size_t start = 0;
    for (bool first = true; start <= input.size(); first = false) {
        auto end = input.find('\n', start);
        if (end == std::string::npos) {
            end = input.size();
        }
        const std::string line = input.substr(start, end - start);
        start = end + 1;
        if (first) {
            char* rest = nullptr;
            pts = std::strtoll(line.c_str(), &rest, 10);
            endDisplayTime = static_cast<uint32_t>(std::strtoull(rest, nullptr, 10));
        } else if (!line.empty() && line[0] == 'H') {
            header += line.substr(1) + "\n";
        } else if (!line.empty() && rectangles.size() < kMostRectangles &&
                   std::string_view("ATNMB").find(line[0]) != std::string_view::npos) {
            rectangles += line[0];
            texts.push_back(line.substr(1));
        }
    }

    lorvane::Subtitle subtitle(lorvane::ASSParser::create(header));
    AVSubtitle& decoded = *subtitle.get();
    decoded.pts = pts;
    decoded.end_display_time = endDisplayTime;
    std::size_t lines = 0;
    for (std::size_t i = 0; i < rectangles.size(); ++i) {
        const char kind = rectangles[i];
        const bool text = kind == 'A' || kind == 'T';
        const AVSubtitleType type = kind == 'A' || kind == 'N'   ? SUBTITLE_ASS
                                    : kind == 'T' || kind == 'M' ? SUBTITLE_TEXT
                                                                 : SUBTITLE_BITMAP;
        addRectangle(decoded, type, text ? texts[i].c_str() : nullptr);
        lines += type == SUBTITLE_BITMAP ? 0 : 1;
    }

    const std::string shown = lorvane::displayText(subtitle);
    std::size_t lineFeeds = 0;
    for (const char c : shown) {
        lineFeeds += c == '\n' ? 1 : 0;
    }
    require(lineFeeds >= lines, "every text rectangle ends its own line");
    require(lines == 0 || shown.back() == '\n', "the text ends with a line feed");
    require(shown.find("\\N") == std::string::npos, "no hard break is left");

    const auto message = lorvane::makeSubtitleMessage(subtitle);
    require(message && message->text == shown, "the message shows the display text");
    require(message->duration >= 0, "a display time is never negative");
    return 0;
}
