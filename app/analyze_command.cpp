#include "app/analyze_command.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/home_option.h"
#include "app/json.h"
#include "engine/format_context.h"
#include "engine/media_tags.h"
#include "library/device_library.h"
#include "library/device_library_index.h"
#include "library/media_analysis.h"
#include "library/png_codec.h"
#include "platform/paths.h"

namespace lorvane {

namespace {

std::string jsonText(const std::optional<std::string>& text) {
    return text ? jsonString(*text) : "null";
}

std::string jsonNumber(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Chapters and CUE tracks are not part of the record; they are read from the item itself.
std::string chaptersAndTracks(const std::string& path) {
    std::string chapters = "[";
    std::string tracks = "[";
    if (const auto context = FormatContext::open(path); context && context->findStreams()) {
        for (const auto& chapter : chapterList(*context)) {
            chapters += (chapters.size() > 1 ? "," : "") + std::string("{\"title\":") +
                        jsonString(chapter.title) + ",\"start\":" + jsonNumber(chapter.start) + "}";
        }
        for (const auto& track : cueTracks(*context)) {
            tracks += (tracks.size() > 1 ? "," : "") + std::string("{\"title\":") +
                      jsonString(track.title) + ",\"performer\":" + jsonString(track.performer) +
                      ",\"start\":" + jsonNumber(track.start) + "}";
        }
    }
    return "\"chapters\":" + chapters + "],\"cueTracks\":" + tracks + "]";
}

std::string recordJson(const MediaFile& file, const std::string& extra) {
    return "{\"filename\":" + jsonString(file.filename) +
           ",\"mediaType\":" + std::to_string(file.mediaType) +
           ",\"duration\":" + jsonNumber(file.duration) + ",\"title\":" + jsonText(file.title) +
           ",\"artist\":" + jsonText(file.artist) + ",\"album\":" + jsonText(file.album) +
           ",\"albumTrackNumber\":" + std::to_string(file.albumTrackNumber) +
           ",\"albumTrackCount\":" + std::to_string(file.albumTrackCount) +
           ",\"audioCodec\":" + jsonText(file.audioCodec) +
           ",\"videoCodec\":" + jsonText(file.videoCodec) +
           ",\"width\":" + std::to_string(file.width) +
           ",\"height\":" + std::to_string(file.height) +
           ",\"hasPreviewImage\":" + (file.previewImage ? "true" : "false") +
           ",\"hasDefaultPreviewImage\":" + (file.defaultPreviewImage ? "true" : "false") + "," +
           extra + "}";
}

}  // namespace

int analyzeCommand(const std::vector<std::string>& arguments, std::ostream& out) {
    std::string previewFolder;
    std::string home;
    std::vector<std::string> items;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (readHomeOption(arguments, i, home)) {
            continue;
        }
        if (argument.rfind("--preview=", 0) == 0) {
            previewFolder = argument.substr(10);
            if (previewFolder.empty() || !std::filesystem::is_directory(previewFolder)) {
                std::cerr << "lorvane analyze: --preview needs an existing folder" << std::endl;
                return 2;
            }
        } else if (argument.rfind("--", 0) == 0) {
            std::cerr << "lorvane analyze: unknown option " << argument << std::endl;
            return 2;
        } else {
            items.push_back(argument);
        }
    }
    if (items.empty()) {
        std::cerr << "usage: lorvane analyze [--preview=DIR] [--home DIR] FILE|URL|KEY..."
                  << std::endl;
        return 2;
    }
    const std::string index = DeviceLibraryIndex::pathNextTo(Paths(home).database());
    for (const auto& key : items) {
        MediaFile file;
        file.filename = key;
        // A device-library key stands for its file; an unknown key analyses as nothing.
        const std::string item =
            isDeviceLibraryKey(key) ? resolveDeviceLibraryKey(key, index).value_or(key) : key;
        analyzeMediaFile(item, file);
        const bool media =
            file.mediaType != MediaTypeUnknown && file.mediaType != MediaTypePlaylist;
        out << recordJson(file,
                          media ? chaptersAndTracks(item) : "\"chapters\":[],\"cueTracks\":[]")
            << std::endl;
        if (!previewFolder.empty() && file.previewImage) {
            const auto png = encodePng(*file.previewImage);
            const auto name = std::filesystem::path(item).filename().string() + ".png";
            std::ofstream(std::filesystem::path(previewFolder) / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()),
                       static_cast<std::streamsize>(png.size()));
        }
    }
    return 0;
}

}  // namespace lorvane
