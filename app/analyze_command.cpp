/*
 * Turns each positional argument into one line of JSON. Options are checked first, so a bad
 * argument ends the run before anything is analysed. Each item then takes the same path: a
 * device-library key is resolved, the analysis works on a fresh record, the record becomes JSON
 * with its chapters and tracks added, and the line is written before the optional PNG. An item
 * that yields nothing does not change the exit status, which stays 0.
 */
#include "app/analyze_command.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/command_line.h"
#include "engine/format_context.h"
#include "engine/media_tags.h"
#include "library/device_library.h"
#include "library/device_library_index.h"
#include "library/media_analysis.h"
#include "library/png_codec.h"
#include "platform/paths.h"
#include "transfer/json_text.h"

namespace lorvane {

namespace {

// Chapters and CUE tracks are not part of the record; they are read from the item itself.
void addChaptersAndTracks(const std::string& path, JsonWriter& record) {
    // Both arrays exist before the open is tried, so an item that cannot be opened, or whose
    // streams are not found, still gets both keys, with empty arrays.
    JsonWriter chapters = JsonWriter::array();
    JsonWriter tracks = JsonWriter::array();
    if (const auto context = FormatContext::open(path); context && context->findStreams()) {
        for (const auto& chapter : chapterList(*context)) {
            chapters.append(
                JsonWriter::object().add("title", chapter.title).add("start", chapter.start));
        }
        for (const auto& track : cueTracks(*context)) {
            tracks.append(JsonWriter::object()
                              .add("title", track.title)
                              .add("performer", track.performer)
                              .add("start", track.start));
        }
    }
    record.add("chapters", chapters).add("cueTracks", tracks);
}

JsonWriter recordJson(const MediaFile& file) {
    JsonWriter record = JsonWriter::object();
    record.add("filename", file.filename)
        .add("mediaType", file.mediaType)
        .add("duration", file.duration)
        .add("title", file.title)
        .add("artist", file.artist)
        .add("album", file.album)
        .add("albumTrackNumber", file.albumTrackNumber)
        .add("albumTrackCount", file.albumTrackCount)
        .add("audioCodec", file.audioCodec)
        .add("videoCodec", file.videoCodec)
        .add("width", file.width)
        .add("height", file.height)
        .add("hasPreviewImage", file.previewImage.has_value())
        .add("hasDefaultPreviewImage", file.defaultPreviewImage.has_value());
    return record;
}

}  // namespace

int analyzeCommand(const std::vector<std::string>& arguments, std::ostream& out) {
    CommandLine line("analyze", "[--preview DIR] [--home DIR] FILE|URL|ipod-library://item/ID...",
                     "Prints the library's record of each item as one JSON object a line.");
    line.option("preview", "DIR", "write each item's preview picture there as NAME.png")
        .homeOption();
    if (const auto status = line.parse(arguments, out)) {
        return *status;
    }
    const std::string previewFolder = line.value("preview");
    std::error_code error;
    // An absent option and an empty one both read as "", so isSet() tells them apart: "--preview="
    // is refused, while no option at all means no pictures. With the error_code overload, a path
    // that cannot be examined counts as not a folder instead of throwing.
    if (line.isSet("preview") &&
        (previewFolder.empty() || !std::filesystem::is_directory(previewFolder, error))) {
        return line.fail("--preview needs an existing folder");
    }
    const std::vector<std::string>& items = line.positional();
    if (items.empty()) {
        return line.fail("nothing to analyze: give a FILE, URL or KEY");
    }
    const std::string index = DeviceLibraryIndex::pathNextTo(Paths(line.home()).database());
    for (const auto& key : items) {
        MediaFile file;
        // The record starts with the argument as typed, while the analysis below gets the resolved
        // item.
        file.filename = key;
        // A device-library key stands for its file; an unknown key analyses as nothing.
        const std::string item =
            isDeviceLibraryKey(key) ? resolveDeviceLibraryKey(key, index).value_or(key) : key;
        analyzeMediaFile(item, file);
        // Playlists and unknown items are not opened a second time for chapters; they get the
        // empty arrays directly, so every line has the same keys.
        const bool media =
            file.mediaType != MediaTypeUnknown && file.mediaType != MediaTypePlaylist;
        JsonWriter record = recordJson(file);
        if (media) {
            addChaptersAndTracks(item, record);
        } else {
            record.add("chapters", JsonWriter::array()).add("cueTracks", JsonWriter::array());
        }
        // std::endl flushes, so a reader on a pipe has this record before the next item, which may
        // be slow, is started.
        out << record.str() << std::endl;
        if (!previewFolder.empty() && file.previewImage) {
            const auto png = encodePng(*file.previewImage);
            // The extension is kept, so song.mp3 and song.flac become song.mp3.png and
            // song.flac.png, two separate pictures.
            const auto name = std::filesystem::path(item).filename().string() + ".png";
            std::ofstream(std::filesystem::path(previewFolder) / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()),
                       static_cast<std::streamsize>(png.size()));
        }
    }
    return 0;
}

}  // namespace lorvane
