#pragma once

#include <optional>
#include <string>

#include "library/media_file.h"

typedef struct _GstTagList GstTagList;

namespace lorvane {

// The tags GStreamer reported for the item playing, gathered as they come. The first value of a
// tag wins: the container's come before the decoders'.
class StreamTags {
  public:
    StreamTags() = default;
    ~StreamTags();
    StreamTags(const StreamTags&) = delete;
    StreamTags& operator=(const StreamTags&) = delete;

    // Takes over `list`.
    void merge(GstTagList* list);

    std::optional<std::string> title() const;
    std::optional<std::string> album() const;
    std::optional<std::string> artist() const;
    std::optional<std::string> lyrics() const;
    // The embedded picture, or its preview when there is no full one.
    std::optional<Image> cover() const;

  private:
    std::optional<std::string> text(const char* tag) const;

    GstTagList* tags_ = nullptr;
};

}  // namespace lorvane
