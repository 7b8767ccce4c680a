/*
 * Collects the tag lists of the playing item into one list and reads texts and the cover from it
 * on request. Each merge replaces the stored list with a combined one, and the getters look only
 * at that list, so they return nothing until a first list has been merged. Texts are converted to
 * UTF-8 and pictures decoded anew at each call.
 */
#include "backends/stream_tags.h"

#include <algorithm>

#include <QImage>

#include <gst/gst.h>

#include "text/charset.h"

namespace lorvane {

namespace {

std::optional<std::string> nonEmpty(std::string text) {
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

// A picture of any format Qt reads, as premultiplied RGBA rows without padding.
std::optional<Image> decodedImage(GstSample* sample) {
    QImage picture;
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        picture.loadFromData(map.data, static_cast<int>(map.size));
        gst_buffer_unmap(buffer, &map);
    }
    // Stays null when there is no buffer, mapping fails or Qt cannot decode the bytes.
    if (picture.isNull()) {
        return std::nullopt;
    }
    picture = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    Image image;
    image.width = picture.width();
    image.height = picture.height();
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (int row = 0; row < image.height; ++row) {
        std::copy_n(picture.constScanLine(row), static_cast<std::size_t>(image.width) * 4,
                    image.rgba.begin() + static_cast<std::ptrdiff_t>(row) * image.width * 4);
    }
    return image;
}

}  // namespace

StreamTags::~StreamTags() {
    if (tags_) {
        gst_tag_list_unref(tags_);
    }
}

// KEEP lets a tag already stored win over the same tag in `list`. The merged list is a new one, so
// both inputs are released after it is built, and the old one only if there was one.
void StreamTags::merge(GstTagList* list) {
    GstTagList* merged = gst_tag_list_merge(tags_, list, GST_TAG_MERGE_KEEP);
    if (tags_) {
        gst_tag_list_unref(tags_);
    }
    tags_ = merged;
    gst_tag_list_unref(list);
}

std::optional<std::string> StreamTags::text(const char* tag) const {
    const gchar* value = nullptr;
    // The peeked string still belongs to the tag list, so it is not freed here.
    if (!tags_ || !gst_tag_list_peek_string_index(tags_, tag, 0, &value) || !value) {
        return std::nullopt;
    }
    // GStreamer, like FFmpeg, reads the legacy bytes of old ID3 tags as Latin-1.
    return nonEmpty(tagTextToUTF8(value));
}

std::optional<std::string> StreamTags::title() const {
    return text(GST_TAG_TITLE);
}

std::optional<std::string> StreamTags::album() const {
    return text(GST_TAG_ALBUM);
}

std::optional<std::string> StreamTags::artist() const {
    return text(GST_TAG_ARTIST);
}

std::optional<std::string> StreamTags::lyrics() const {
    return text(GST_TAG_LYRICS);
}

std::optional<Image> StreamTags::cover() const {
    if (!tags_) {
        return std::nullopt;
    }
    for (const char* tag : {GST_TAG_IMAGE, GST_TAG_PREVIEW_IMAGE}) {
        GstSample* sample = nullptr;
        if (!gst_tag_list_get_sample_index(tags_, tag, 0, &sample)) {
            continue;
        }
        // A full picture that cannot be decoded also leads on to the preview. The sample is a
        // reference of our own, released either way.
        auto image = decodedImage(sample);
        gst_sample_unref(sample);
        if (image) {
            return image;
        }
    }
    return std::nullopt;
}

}  // namespace lorvane
