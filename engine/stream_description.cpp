#include "engine/stream_description.h"

#include "text/charset.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace lorvane {

namespace {

std::string tag(const AVStream* stream, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(stream->metadata, key, nullptr, 0);
    return entry && entry->value ? entry->value : "";
}

}  // namespace

StreamDescription describeStream(const AVStream* stream) {
    StreamDescription description;
    if (!stream) {
        return description;
    }
    description.language = tag(stream, "language");
    if (description.language == "und") {
        description.language.clear();  // ISO 639's "undetermined"
    }
    // Titles are tags like any other: kept as FFmpeg gives them unless legacy bytes.
    description.title = tagTextToUTF8(tag(stream, "title"));
    description.forced = (stream->disposition & AV_DISPOSITION_FORCED) != 0;
    return description;
}

}  // namespace lorvane
