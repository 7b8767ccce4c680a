#include "subtitles/subtitle_text.h"

#include "engine/subtitle.h"
#include "engine/subtitle_message.h"
#include "text/ass_parser.h"

namespace lorvane {

std::string displayText(const Subtitle& subtitle) {
    std::string text;
    const AVSubtitle& decoded = subtitle.subtitle();
    for (unsigned i = 0; i < decoded.num_rects; ++i) {
        const AVSubtitleRect* rect = decoded.rects[i];
        if (rect->type == SUBTITLE_ASS) {
            const std::string line = rect->ass ? rect->ass : "";
            if (!line.empty() && subtitle.parser()) {
                if (const auto dialogue = subtitle.parser()->splitDialogue(line)) {
                    text += dialogue->text;
                }
            }
            text += '\n';
        } else if (rect->type == SUBTITLE_TEXT) {
            text += rect->text ? rect->text : "";
            text += '\n';
        }
    }
    // "\N" is the ASS hard line break; everything else stays as it is.
    for (std::size_t at = text.find("\\N"); at != std::string::npos;
         at = text.find("\\N", at + 1)) {
        text.replace(at, 2, "\n");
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
