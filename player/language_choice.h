#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/stream_description.h"

namespace lorvane {

// "en, fre,de" as its codes, in order; blanks and empty entries left out.
std::vector<std::string> languageList(const std::string& text);

// The first stream whose language is the first of `wanted` that any stream has; two- and
// three-letter codes (ISO 639-1, 639-2/B and /T) of one language match each other. Nothing when
// none matches.
std::optional<int> streamInLanguage(const std::vector<StreamDescription>& streams,
                                    const std::vector<std::string>& wanted);

}  // namespace lorvane
