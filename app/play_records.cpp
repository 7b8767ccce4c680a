#include "app/play_records.h"

#include <filesystem>
#include <optional>

#include "app/play_options.h"
#include "app/play_request.h"
#include "library/database.h"
#include "library/device_library.h"
#include "library/device_library_index.h"
#include "library/media_analysis.h"
#include "platform/defaults.h"
#include "platform/preference_keys.h"
#include "player/play_list.h"

namespace lorvane {

namespace {

namespace fs = std::filesystem;

std::shared_ptr<MediaFile> makeRecord(const std::string& source, Database& database,
                                      const std::string& libraryIndex) {
    const bool url = isUrl(source);
    const std::string key = url ? source : fs::absolute(source).lexically_normal().string();
    auto file = std::make_shared<MediaFile>(database.mediaFileWithFilename(key, !url));
    // A device-library item is read from its file, under its key.
    std::optional<std::string> libraryFile;
    if (isDeviceLibraryKey(key)) {
        libraryFile = resolveDeviceLibraryKey(key, libraryIndex);
    }
    std::error_code error;
    if (file->mediaType == MediaTypeUnknown && isDeviceLibraryKey(key)) {
        if (libraryFile) {
            analyzeMediaFile(*libraryFile, *file);
            database.updateMediaFile(*file);
        }
    } else if (file->mediaType == MediaTypeUnknown && (url || fs::is_regular_file(key, error))) {
        analyzeMediaFile(key, *file);
        database.updateMediaFile(*file);
    } else if (file->mediaType == MediaTypeUnknown && fs::is_fifo(key, error)) {
        // What a pipe carries is known only once it is read, by the player: pictures may come.
        file->mediaType = MediaTypeVideo;
    }
    return file;
}

}  // namespace

bool isUrl(const std::string& source) {
    return source.find("://") != std::string::npos;
}

PlayRecords makeRecords(const PlayOptions& options, Database& database,
                        const std::string& libraryIndex) {
    const RecordLookup lookup = [&](const std::string& path) {
        return makeRecord(path, database, libraryIndex);
    };
    PlayRecords records;
    for (std::size_t i = 0; i < options.sources.size(); ++i) {
        if (i == static_cast<std::size_t>(options.current)) {
            records.current = records.files.size();
        }
        auto file = makeRecord(options.sources[i], database, libraryIndex);
        if (file->mediaType == MediaTypePlaylist) {
            if (const auto request = playRequestForItem(file, {}, lookup)) {
                records.files.insert(records.files.end(), request->files.begin(),
                                     request->files.end());
                continue;
            }
        }
        records.files.push_back(file);
    }
    return records;
}

std::shared_ptr<PlayList> makePlayList(const PlayRecords& records, const PlayOptions& options) {
    const auto& files = records.files;
    const auto& current = files[records.current];
    const bool audio = current->mediaType == MediaTypeAudio;
    const int repeat =
        options.repeat.value_or(audio ? Defaults::integer(kRepeatModePreference, 0) : 0);
    const bool shuffle =
        options.shuffle.value_or(audio && Defaults::boolean(kRandomShufflePreference, false));
    // Addresses are never on disk: only files are checked for having gone.
    auto exists = [](const std::string& path) {
        std::error_code error;
        return isUrl(path) || fs::exists(path, error);
    };
    return std::make_shared<PlayList>(files, current, repeat, shuffle, true, PlayList::Random{},
                                      exists);
}

}  // namespace lorvane
