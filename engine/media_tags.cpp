/*
 * Reads the descriptive data of an opened container: title, artist, album, track numbers,
 * chapters, cover picture and cue sheet tracks. Tag lookups go through findTag, which prefers the
 * container's own dictionary and then tries the streams of one type. Names shown to the user are
 * converted to UTF-8 on the way out, and missing data comes back as an empty value, 0 or null. The
 * cover is decoded on first success and kept in the context, which is why that function needs a
 * mutable one. A cue sheet embedded as a tag takes precedence over a ".cue" file beside the
 * source.
 */
#include "engine/media_tags.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/format_context.h"
#include "engine/frame.h"
#include "engine/media_stream.h"
#include "engine/packet.h"
#include "engine/picture_shape.h"
#include "engine/scaler.h"
#include "engine/still_picture.h"
#include "text/charset.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace lorvane {

namespace {

std::string utf8Tag(const FormatContext& context, const char* key, int fallbackType) {
    const AVDictionaryEntry* entry = findTag(context, key, fallbackType);
    return entry ? tagTextToUTF8(entry->value) : std::string();
}

// Stops at the first character that does not belong to the number, so "3/12" gives 3; text that
// does not begin with a number gives 0.
int parseNumber(const char* text) {
    return static_cast<int>(std::strtol(text, nullptr, 0));
}

// The source's path with its last extension replaced by ".cue"; empty without any '.'.
std::string sideCuePath(const std::string& path) {
    const auto dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(0, dot) + ".cue";
}

std::string baseName(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

}  // namespace

// The entry belongs to the container's or stream's dictionary, so it must not be freed or used
// after the context is gone. A negative `fallbackType` limits the search to the container.
const AVDictionaryEntry* findTag(const FormatContext& context, const char* key, int fallbackType) {
    const AVFormatContext* format = context.context();
    if (const auto* entry = av_dict_get(format->metadata, key, nullptr, 0)) {
        return entry;
    }
    if (fallbackType < 0) {
        return nullptr;
    }
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type != fallbackType) {
            continue;
        }
        // A stream of the right type without the tag does not end the search; the next one is
        // tried.
        if (const auto* entry = av_dict_get(stream->metadata, key, nullptr, 0)) {
            return entry;
        }
    }
    return nullptr;
}

std::string titleTag(const FormatContext& context) {
    // An audio stream's title stands in only when there are no video streams.
    return utf8Tag(context, "title",
                   context.videoStreams().empty() ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO);
}

std::string artistTag(const FormatContext& context) {
    return utf8Tag(context, "artist", AVMEDIA_TYPE_AUDIO);
}

std::string albumTag(const FormatContext& context) {
    return utf8Tag(context, "album", AVMEDIA_TYPE_AUDIO);
}

int trackNumber(const FormatContext& context) {
    const auto* entry = findTag(context, "track", AVMEDIA_TYPE_AUDIO);
    return entry ? parseNumber(entry->value) : 0;
}

int trackCount(const FormatContext& context) {
    if (const auto* total = findTag(context, "totaltracks", AVMEDIA_TYPE_AUDIO)) {
        return parseNumber(total->value);
    }
    // Without a separate total, the part after the slash counts: "3/12" gives 12, while a plain
    // "3" gives 0.
    const auto* track = findTag(context, "track", AVMEDIA_TYPE_AUDIO);
    const char* slash = track ? std::strchr(track->value, '/') : nullptr;
    return slash ? parseNumber(slash + 1) : 0;
}

std::vector<Chapter> chapterList(const FormatContext& context) {
    std::vector<Chapter> chapters;
    const AVFormatContext* format = context.context();
    for (unsigned i = 0; i < format->nb_chapters; ++i) {
        const AVChapter* chapter = format->chapters[i];
        const auto* title = av_dict_get(chapter->metadata, "title", nullptr, 0);
        if (!title) {
            continue;
        }
        // The start becomes seconds: 90000 in a time base of 1/1000 gives 90.0. The cast comes
        // before the division because 1/1000 in integers would be 0.
        chapters.push_back({tagTextToUTF8(title->value),
                            chapter->start * (static_cast<double>(chapter->time_base.num) /
                                              chapter->time_base.den)});
    }
    return chapters;
}

// The pixels stay owned by the context, so callers must not free them. On null, `width` and
// `height` are left untouched. A failure is not remembered: the next call tries to decode again.
const uint8_t* attachedPictureImage(FormatContext& context, int& width, int& height) {
    const auto& cover = context.attachedPicture();
    if (!cover) {
        return nullptr;
    }
    if (context.coverPixels.empty()) {
        // The stream keeps its own packet; decode a reference to it.
        const auto packet = Packet::create();
        if (av_packet_ref(packet->get(), &cover->stream()->attached_pic) < 0) {
            return nullptr;
        }
        const auto frame = decodeStillPicture(*cover, *packet);
        if (!frame) {
            return nullptr;
        }
        // Upright and with square pixels, as the pictures of the stream would be shown.
        int coverWidth = 0, coverHeight = 0;
        context.coverPixels = uprightRgbaPixels(*frame, pictureShape(cover->stream(), frame->get()),
                                                coverWidth, coverHeight);
        if (context.coverPixels.empty()) {
            return nullptr;
        }
        context.coverWidth = coverWidth;
        context.coverHeight = coverHeight;
    }
    width = context.coverWidth;
    height = context.coverHeight;
    return context.coverPixels.data();
}

// Checks only that a sheet is present, without parsing it, so cueTracks may still return an empty
// list after this gave true.
bool hasCueSheet(const FormatContext& context) {
    if (findTag(context, "cuesheet", AVMEDIA_TYPE_AUDIO)) {
        return true;
    }
    const std::string side = sideCuePath(context.path());
    return !side.empty() && std::filesystem::exists(side);
}

namespace {

// A PERFORMER before the first TRACK is the album's: the performer of every track that names
// none of its own.
std::vector<CueTrackEntry> withAlbumPerformer(const CueSheet& sheet,
                                              std::vector<CueTrackEntry> tracks) {
    for (auto& track : tracks) {
        if (track.performer.empty()) {
            track.performer = sheet.performer;
        }
    }
    return tracks;
}

}  // namespace

std::vector<CueTrackEntry> cueTracks(const FormatContext& context) {
    if (const auto* embedded = findTag(context, "cuesheet", AVMEDIA_TYPE_AUDIO)) {
        const auto sheet = CueSheet::parseText(embedded->value);
        // An embedded sheet settles the matter: if it cannot be parsed or lists no files, the side
        // file is not tried. Its first file is taken without comparing names.
        return sheet && !sheet->files.empty()
                   ? withAlbumPerformer(*sheet, sheet->files.front().tracks)
                   : std::vector<CueTrackEntry>{};
    }
    const std::string side = sideCuePath(context.path());
    const auto sheet = side.empty() ? nullptr : CueSheet::parseFile(side);
    if (!sheet) {
        return {};
    }
    const std::string own = baseName(context.path());
    for (const auto& file : sheet->files) {
        // A side sheet may cover several files, so the one for this source is found by name
        // without folder or extension: "album.wav" in the sheet matches a source "album.flac".
        // With no match the list is empty.
        if (baseName(file.name) == own) {
            return withAlbumPerformer(*sheet, file.tracks);
        }
    }
    return {};
}

}  // namespace lorvane
