#include "app/play_request.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/preferences.h"
#include "engine/cue_sheet.h"
#include "library/file_operations.h"
#include "library/m3u_playlist.h"
#include "platform/defaults.h"

namespace lorvane {

namespace {

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string lowerExtension(const std::string& path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

// The name without its extension. CUE sheets written on other systems name their files with
// either slash, sometimes with a folder: only the last component counts.
std::string stem(const std::string& name) {
    const auto slash = name.find_last_of("/\\");
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    const auto dot = last.rfind('.');
    return dot == std::string::npos || dot == 0 ? last : last.substr(0, dot);
}

bool isAudio(const std::shared_ptr<MediaFile>& file) {
    return file && file->mediaType == MediaTypeAudio;
}

}  // namespace

PlayRequest makePlayRequest(std::shared_ptr<MediaFile> current,
                            std::vector<std::shared_ptr<MediaFile>> files) {
    PlayRequest request;
    const bool audio = isAudio(current);
    request.current = std::move(current);
    request.files = std::move(files);
    request.repeatMode = audio ? Defaults::integer(kRepeatModePreference, 0) : 0;
    request.randomShuffle = audio && Defaults::boolean(kRandomShufflePreference, false);
    return request;
}

std::vector<std::shared_ptr<MediaFile>> cueSheetFiles(const std::string& sheetPath,
                                                      const RecordLookup& lookup) {
    std::vector<std::shared_ptr<MediaFile>> found;
    const auto sheet = CueSheet::parseFile(sheetPath);
    if (!sheet) {
        return found;
    }
    const std::string folder = folderOf(sheetPath);
    const auto entries = listFolder(folder);
    for (const auto& file : sheet->files) {
        const std::string wanted = stem(file.name);
        for (const auto& entry : entries) {
            if (stem(entry) != wanted) {
                continue;
            }
            if (auto record = lookup(folder + "/" + entry); isAudio(record)) {
                found.push_back(record);
                break;
            }
        }
    }
    return found;
}

std::vector<std::shared_ptr<MediaFile>> m3uFiles(const std::string& listPath,
                                                 const RecordLookup& lookup,
                                                 std::vector<std::string>* missing) {
    std::vector<std::shared_ptr<MediaFile>> found;
    std::ifstream in(listPath, std::ios::binary);
    if (!in) {
        return found;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const auto& entry : readM3uEntries(bytes)) {
        const std::string path = resolveM3uEntry(listPath, entry);
        std::error_code error;
        if (path.find("://") == std::string::npos && !std::filesystem::exists(path, error)) {
            if (missing) {
                missing->push_back(entry);
            }
            continue;
        }
        if (auto record = lookup(path); isAudio(record)) {
            found.push_back(record);
        }
    }
    return found;
}

std::optional<PlayRequest> playRequestForItem(
    const std::shared_ptr<MediaFile>& item,
    const std::vector<std::shared_ptr<MediaFile>>& sameTypeFiles, const RecordLookup& lookup,
    std::vector<std::string>* missing) {
    if (!item) {
        return std::nullopt;
    }
    if (item->mediaType != MediaTypePlaylist) {
        return makePlayRequest(item, sameTypeFiles);
    }
    const std::string extension = lowerExtension(item->filename);
    std::vector<std::shared_ptr<MediaFile>> files;
    if (extension == "cue") {
        files = cueSheetFiles(item->filename, lookup);
    } else if (extension == "m3u" || extension == "m3u8") {
        files = m3uFiles(item->filename, lookup, missing);
    }
    if (files.empty()) {
        return std::nullopt;
    }
    auto first = files.front();
    return makePlayRequest(first, std::move(files));
}

}  // namespace lorvane
