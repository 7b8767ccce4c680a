#include "library/media_analysis.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/format_context.h"
#include "engine/media_stream.h"
#include "engine/media_tags.h"
#include "library/thumbnail.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace lorvane {

namespace {

// An HLS playlist names the segments of one stream: it is media, unlike a list of files. A
// playlist on a server is taken for HLS; a local one when its tags say so.
bool isHlsPlaylist(const std::string& path) {
    if (path.find("://") != std::string::npos) {
        return true;
    }
    std::ifstream file(path, std::ios::binary);
    std::string head(4096, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(file.gcount()));
    return head.find("#EXT-X-TARGETDURATION") != std::string::npos ||
           head.find("#EXT-X-STREAM-INF") != std::string::npos;
}

std::string lowerExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return extension;
}

void setIfNotEmpty(std::optional<std::string>& field, const std::string& value) {
    if (!value.empty()) {
        field = value;
    }
}

// The first of the usual cover file names in the item's folder that loads as a picture.
std::optional<Image> sideCover(const std::string& path) {
    const auto folder = std::filesystem::path(path).parent_path();
    for (const char* name : {"Cover.jpg", "cover.jpg", "Front.jpg", "front.jpg"}) {
        const auto candidate = folder / name;
        if (!std::filesystem::is_regular_file(candidate)) {
            continue;
        }
        if (auto image = loadImageFile(candidate.string())) {
            return image;
        }
    }
    return std::nullopt;
}

}  // namespace

void analyzeMediaFile(const std::string& path, MediaFile& file) {
    analyzeMediaFile(path, file, {});
}

void analyzeMediaFile(const std::string& path, MediaFile& file,
                      const std::function<bool()>& interrupt) {
    const std::string extension = lowerExtension(path);
    if (extension == ".cue" || extension == ".m3u" ||
        (extension == ".m3u8" && !isHlsPlaylist(path))) {
        file.mediaType = MediaTypePlaylist;
        return;
    }
    // A folder holds documents of every kind; those that are no media are recorded as such
    // without a word.
    const auto context =
        FormatContext::open(path, interrupt, {}, FormatContext::OpenReport::MediaOnly);
    if (!context || !context->findStreams() || (interrupt && interrupt())) {
        file.mediaType = MediaTypeUnknown;
        return;
    }
    const auto video = context->videoStreams().empty() ? nullptr : context->videoStreams().front();
    const auto audio = context->audioStreams().empty() ? nullptr : context->audioStreams().front();
    file.mediaType = video ? MediaTypeVideo : audio ? MediaTypeAudio : MediaTypeUnknown;
    if (file.mediaType == MediaTypeUnknown) {
        return;
    }
    file.duration =
        static_cast<double>(containerDuration(context->context()->duration) / 1'000'000'000);
    setIfNotEmpty(file.title, titleTag(*context));
    if (file.mediaType == MediaTypeAudio) {
        setIfNotEmpty(file.artist, artistTag(*context));
        setIfNotEmpty(file.album, albumTag(*context));
        file.albumTrackNumber = trackNumber(*context);
        file.albumTrackCount = trackCount(*context);
        file.audioCodec = avcodec_get_name(audio->stream()->codecpar->codec_id);
    } else {
        file.width = video->codecContext()->width;
        file.height = video->codecContext()->height;
        file.videoCodec = avcodec_get_name(video->stream()->codecpar->codec_id);
        if (audio) {
            file.audioCodec = avcodec_get_name(audio->stream()->codecpar->codec_id);
        } else {
            // An audio stream that nothing here decodes still names its codec.
            const AVFormatContext* format = context->context();
            for (unsigned i = 0; i < format->nb_streams; ++i) {
                if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                    file.audioCodec = avcodec_get_name(format->streams[i]->codecpar->codec_id);
                    break;
                }
            }
        }
    }
    int width = 0, height = 0;
    if (const uint8_t* cover = attachedPictureImage(*context, width, height)) {
        file.previewImage = makeThumbnail(cover, width, height);
        file.defaultPreviewImage = file.previewImage;
    } else if (file.mediaType == MediaTypeAudio) {
        if (const auto image = sideCover(path)) {
            file.previewImage = makeThumbnail(image->rgba.data(), image->width, image->height);
        }
    }
}

}  // namespace lorvane
