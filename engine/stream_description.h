#pragma once

#include <string>

struct AVStream;

namespace lorvane {

// A stream as its container describes it: the language tag as written ("eng", "fre", "en"; "und"
// and absent are empty) and the title, as UTF-8; each empty when absent.
struct StreamDescription {
    std::string language;
    std::string title;
    bool forced = false;  // the container marks it forced (signs, foreign dialogue)
    bool operator==(const StreamDescription&) const = default;
};

StreamDescription describeStream(const AVStream* stream);

}  // namespace lorvane
