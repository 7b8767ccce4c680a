/*
 * Picks the forced subtitle stream that matches the language of the audio, by flag or by title.
 */
#include "player/forced_subtitles.h"

#include <algorithm>
#include <cctype>

#include "player/track_names.h"

namespace lorvane {

namespace {

bool saysForced(const std::string& title) {
    std::string lower(title);
    // Taking unsigned char keeps tolower defined for the non-ASCII bytes of a title.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("forced") != std::string::npos;
}

}  // namespace

int forcedSubtitleStream(const std::vector<StreamDescription>& subtitles,
                         const StreamDescription& audio) {
    // Tags come as "en", "eng" or "en-GB": compared by the language they name.
    const std::string spoken = languageName(audio.language);
    // Without this, audio with no known language would match forced subtitles whose language is
    // equally unknown.
    if (spoken.empty()) {
        return -1;
    }
    for (std::size_t i = 0; i < subtitles.size(); ++i) {
        const StreamDescription& stream = subtitles[i];
        if ((stream.forced || saysForced(stream.title)) &&
            languageName(stream.language) == spoken) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace lorvane
