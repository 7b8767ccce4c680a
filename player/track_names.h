#pragma once

#include <string>

#include <QString>

#include "engine/stream_description.h"

namespace lorvane {

// The name of a language in that language, capitalised, as desktop players list tracks:
// "English", "Français", "Deutsch". Takes ISO 639-1 and both forms of ISO 639-2 ("fre", "fra")
// and BCP 47 tags ("pt-BR"); a tag with no known name is given as it is, an empty one gives "".
std::string languageName(const std::string& tag);

// The detail of an audio track's or subtitle stream's row: the language's name and the title,
// either alone when the other is absent, or empty.
QString trackDetail(const StreamDescription& description);

}  // namespace lorvane
