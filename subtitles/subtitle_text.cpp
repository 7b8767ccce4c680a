#include "subtitles/subtitle_text.h"

#include "engine/subtitle.h"
#include "engine/subtitle_message.h"
#include "text/ass_parser.h"

namespace lorvane {

std::string plainDialogue(const std::string& text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // An override block styles the text around it; it is never text itself.
        if (c == '{') {
            if (const auto end = text.find('}', i); end != std::string::npos) {
                i = end;
                continue;
            }
        }
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == 'N' || next == 'n' || next == 'h') {
                // A hard break; a soft one (a break only when wrapping) and a hard space read as
                // spaces.
                plain += next == 'N' ? '\n' : ' ';
                ++i;
                continue;
            }
        }
        plain += c;
    }
    return plain;
}

std::string displayText(const Subtitle& subtitle) {
    // Each rectangle is read on its own: a brace one leaves open must not take the lines of the
    // next with it.
    std::string text;
    const AVSubtitle& decoded = subtitle.subtitle();
    for (unsigned i = 0; i < decoded.num_rects; ++i) {
        const AVSubtitleRect* rect = decoded.rects[i];
        if (rect->type == SUBTITLE_ASS) {
            const std::string line = rect->ass ? rect->ass : "";
            if (!line.empty() && subtitle.parser()) {
                if (const auto dialogue = subtitle.parser()->splitDialogue(line)) {
                    text += plainDialogue(dialogue->text);
                }
            }
            text += '\n';
        } else if (rect->type == SUBTITLE_TEXT) {
            text += plainDialogue(rect->text ? rect->text : "");
            text += '\n';
        }
    }
    return text;
}

std::shared_ptr<SubtitleMessage> makeSubtitleMessage(const Subtitle& subtitle) {
    auto message = std::make_shared<SubtitleMessage>();
    message->text = displayText(subtitle);
    message->start = subtitle.presentationTime();
    message->duration = static_cast<int64_t>(subtitle.subtitle().end_display_time) * 1'000'000;
    return message;
}

}  // namespace lorvane
