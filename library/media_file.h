#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lorvane {

// Kinds of media item.
enum MediaType : int32_t {
    MediaTypeUnknown = 0,
    MediaTypeAudio = 2,
    MediaTypeVideo = 3,
    MediaTypePlaylist = 4,
};

// A decoded picture: RGBA rows, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool empty() const { return width == 0 || height == 0; }
    bool operator==(const Image&) const = default;
};

// What the library knows of one item, as a plain value. Made by the Database; callers change
// fields and hand it back with updateMediaFile. `filename` is the key: a path or a URL.
struct MediaFile {
    int64_t objectID = 0;
    std::string filename;
    std::optional<std::string> title;
    int32_t mediaType = MediaTypeUnknown;
    std::optional<Image> previewImage;
    std::optional<Image> defaultPreviewImage;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    int32_t albumTrackNumber = 0;
    int32_t albumTrackCount = 0;
    std::optional<std::string> audioCodec;
    std::optional<std::string> videoCodec;
    bool fill = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t audioTrack = 0;
    int32_t subtitleStream = 0;
    double position = 0;  // fraction of the duration
    // Seconds the sound and the subtitles come after the pictures, as the person set them.
    double audioDelay = 0;
    double subtitleDelay = 0;
    // The person chose the audio track or subtitles: the preferred languages no longer choose.
    bool tracksChosen = false;
    double duration = 0;  // seconds
};

}  // namespace lorvane
