/*
 * Finds media files in two folders and presents them as movies or as albums of songs. Both lists
 * start with scan, which walks a folder and writes the item keys to the index, then tagsOf, which
 * takes tags from the index or reads them from the file; naming, grouping and sorting follow. The
 * object keeps no results, so each call walks the disk again, and only the index carries anything
 * over between calls. The analyze functions stand apart from this: they fill one database record
 * from one file and leave saving it to the caller.
 */
#include "library/device_library.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <Poco/SHA2Engine.h>

#include "engine/format_context.h"
#include "engine/media_tags.h"
#include "library/device_library_index.h"
#include "library/media_analysis.h"
#include "text/natural_order.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace lorvane {

namespace {

namespace fs = std::filesystem;

// Entries need the dot and lower case to match what lowerExtension returns. The name alone
// decides; the content is not looked at.
const std::set<std::string> kVideoExtensions = {".mp4",  ".m4v", ".mov",  ".mkv", ".avi",
                                                ".webm", ".mpg", ".mpeg", ".ts",  ".wmv",
                                                ".flv",  ".3gp", ".ogv"};
const std::set<std::string> kAudioExtensions = {".mp3", ".m4a",  ".aac", ".flac", ".ogg",
                                                ".oga", ".opus", ".wav", ".aiff", ".aif",
                                                ".wma", ".mka",  ".ape", ".alac"};

std::string lowerExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return extension;
}

// The header's tags only: no stream is decoded.
DeviceLibraryTags readTags(const std::string& path) {
    DeviceLibraryTags tags;
    // A file that does not open gives empty tags. tagsOf stores these too, so it is not tried
    // again until its size or time changes.
    if (const auto context = FormatContext::open(path)) {
        tags.title = titleTag(*context);
        tags.album = albumTag(*context);
        tags.track = trackNumber(*context);
    }
    return tags;
}

// Takes the first video and the first audio stream and ignores later ones. If the file does not
// open, the record keeps the values it had.
void setCodecs(const std::string& path, MediaFile& record, bool video) {
    const auto context = FormatContext::open(path);
    if (!context) {
        return;
    }
    const AVFormatContext* format = context->context();
    bool haveVideo = false;
    bool haveAudio = false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        const AVCodecParameters* codec = stream->codecpar;
        // FFmpeg presents embedded cover art as a video stream; without this test a cover could be
        // recorded as the movie's picture.
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
            continue;
        }
        // For a song, video is false: video streams then fail both tests, and width, height and
        // video codec stay untouched.
        if (video && codec->codec_type == AVMEDIA_TYPE_VIDEO && !haveVideo) {
            haveVideo = true;
            record.videoCodec = avcodec_get_name(codec->codec_id);
            record.width = codec->width;
            record.height = codec->height;
        } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO && !haveAudio) {
            haveAudio = true;
            record.audioCodec = avcodec_get_name(codec->codec_id);
        }
    }
}

}  // namespace

// Depends on the exact text of the path, so another spelling of the same file gets another ID;
// scan normalizes its root for this reason.
uint64_t deviceLibraryItemId(const std::string& absolutePath) {
    Poco::SHA2Engine engine(Poco::SHA2Engine::SHA_256);
    engine.update(absolutePath.data(), static_cast<unsigned>(absolutePath.size()));
    const auto& digest = engine.digest();
    uint64_t id = 0;
    for (int i = 0; i < 8; ++i) {
        // Each byte pushes the earlier ones up: digest bytes 00 00 00 00 00 00 01 02 give 258.
        id = (id << 8) | digest[static_cast<std::size_t>(i)];
    }
    return id;
}

std::string deviceLibraryKey(uint64_t id) {
    return std::string(kDeviceLibraryKeyPrefix) + std::to_string(id);
}

// Tests the prefix only; whether a valid ID follows is not checked.
bool isDeviceLibraryKey(const std::string& text) {
    return text.starts_with(kDeviceLibraryKeyPrefix);
}

// The index may be null: keys are then not written anywhere and tags are read from the files on
// each call.
DeviceLibrary::DeviceLibrary(std::string musicFolder, std::string videosFolder,
                             std::shared_ptr<DeviceLibraryIndex> index)
    : musicFolder_(std::move(musicFolder)),
      videosFolder_(std::move(videosFolder)),
      index_(std::move(index)) {}

// An empty, missing or unreadable folder gives an empty list, not an error.
std::vector<DeviceLibrary::Item> DeviceLibrary::scan(const std::string& folder, bool video) const {
    std::vector<Item> items;
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) {
        return items;
    }
    const fs::path root = fs::absolute(folder, error).lexically_normal();
    const auto& extensions = video ? kVideoExtensions : kAudioExtensions;
    std::vector<std::pair<uint64_t, std::string>> keys;
    // Linked directories are not entered, which is the iterator's default. The item calls below
    // share the error object, but increment sets it anew before the loop tests it, so only a
    // failed step of the walk ends it, keeping what was found so far.
    for (auto entry = fs::recursive_directory_iterator(
             root, fs::directory_options::skip_permission_denied, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        if (!entry->is_regular_file(error) || !extensions.count(lowerExtension(entry->path()))) {
            continue;
        }
        Item item;
        item.path = entry->path().string();
        const uint64_t id = deviceLibraryItemId(item.path);
        item.key = deviceLibraryKey(id);
        item.size = entry->file_size(error);
        // Raw ticks of the file clock, not Unix seconds; tagsOf only tests them for equality.
        item.modified = entry->last_write_time(error).time_since_epoch().count();
        keys.emplace_back(id, item.path);
        items.push_back(std::move(item));
    }
    // Written before the items are returned, so that a key can be resolved as soon as a caller
    // holds it.
    if (index_) {
        index_->add(keys);
    }
    // Directories are listed in no defined order; sorting also fixes which song names an album
    // later.
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return naturalLess(a.path, b.path); });
    return items;
}

// Entry i of the result belongs to items[i]; movies and albums pair the two lists by position.
std::vector<DeviceLibrary::Tags> DeviceLibrary::tagsOf(const std::vector<Item>& items) const {
    const auto stored =
        index_ ? index_->tags() : std::unordered_map<std::string, DeviceLibraryTags>();
    std::vector<std::pair<std::string, DeviceLibraryTags>> read;
    std::vector<Tags> tags;
    tags.reserve(items.size());
    for (const Item& item : items) {
        const auto known = stored.find(item.path);
        // Both values must match: a retagged file that keeps its size still has a new time and is
        // read again.
        if (known != stored.end() && known->second.size == item.size &&
            known->second.modified == item.modified) {
            tags.push_back({known->second.title, known->second.album, known->second.track});
            continue;
        }
        DeviceLibraryTags fresh = readTags(item.path);
        // The values from the scan, not new ones, so that the next unchanged scan matches the
        // stored entry.
        fresh.size = item.size;
        fresh.modified = item.modified;
        tags.push_back({fresh.title, fresh.album, fresh.track});
        read.emplace_back(item.path, std::move(fresh));
    }
    if (index_) {
        index_->storeTags(read);
    }
    return tags;
}

std::vector<DeviceLibrary::Item> DeviceLibrary::movies() const {
    auto items = scan(videosFolder_, true);
    const auto tags = tagsOf(items);
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].title = tags[i].title;
        // The stem drops only the last extension: "Trip.2019.mkv" becomes "Trip.2019".
        if (items[i].title.empty()) {
            items[i].title = fs::path(items[i].path).stem().string();
        }
    }
    return items;
}

std::vector<DeviceLibrary::Album> DeviceLibrary::albums() const {
    struct Song {
        Item item;
        int track;
    };
    // Grouped by tag, or by folder for songs without one; named after the first song.
    std::map<std::string, std::vector<Song>> groups;
    std::map<std::string, std::string> titles;
    auto items = scan(musicFolder_, false);
    const auto allTags = tagsOf(items);
    for (std::size_t i = 0; i < items.size(); ++i) {
        Item& item = items[i];
        const Tags& tags = allTags[i];
        item.title = tags.title.empty() ? fs::path(item.path).stem().string() : tags.title;
        const fs::path folder = fs::path(item.path).parent_path();
        // The prefixes keep an album tag from meeting a folder of the same text. Folders group by
        // full path, so two called "CD1" stay apart though both show that title; songs with the
        // same album tag join one group wherever they lie.
        const std::string group =
            tags.album.empty() ? "folder:" + folder.string() : "album:" + tags.album;
        if (!titles.count(group)) {
            titles[group] = tags.album.empty() ? folder.filename().string() : tags.album;
        }
        // The item is moved away here, so its path has to be used before this line.
        groups[group].push_back({std::move(item), tags.track});
    }
    std::vector<Album> albums;
    for (auto& [group, songs] : groups) {
        // Track 0, the value left for a file that did not open, sorts first. Tracks 10, 2, 0 come
        // out as 0, 2, 10, and equal numbers go by path.
        std::stable_sort(songs.begin(), songs.end(), [](const Song& a, const Song& b) {
            return a.track != b.track ? a.track < b.track : naturalLess(a.item.path, b.item.path);
        });
        Album album{titles[group], {}};
        for (Song& song : songs) {
            album.items.push_back(std::move(song.item));
        }
        albums.push_back(std::move(album));
    }
    // The map delivers "album:" groups before "folder:" ones, and the stable sort keeps that order
    // between equal titles.
    std::stable_sort(albums.begin(), albums.end(),
                     [](const Album& a, const Album& b) { return naturalLess(a.title, b.title); });
    return albums;
}

// Probes into a separate record so that only the chosen fields are replaced; the id, filename,
// resume point and pictures of the caller's record survive.
void DeviceLibrary::analyzeMovie(const Item& item, MediaFile& record) {
    MediaFile probed;
    analyzeMediaFile(item.path, probed);
    record.mediaType = MediaTypeVideo;
    record.title = probed.title ? probed.title : std::optional<std::string>(item.title);
    record.duration = probed.duration;
    setCodecs(item.path, record, true);
}

// Works like analyzeMovie but also replaces both pictures, even with nothing when the probe found
// none.
void DeviceLibrary::analyzeSong(const Item& item, MediaFile& record) {
    MediaFile probed;
    analyzeMediaFile(item.path, probed);
    record.mediaType = MediaTypeAudio;
    record.title = probed.title ? probed.title : std::optional<std::string>(item.title);
    record.artist = probed.artist;
    record.album = probed.album;
    record.albumTrackNumber = probed.albumTrackNumber;
    record.albumTrackCount = probed.albumTrackCount;
    record.duration = probed.duration;
    // Pictured as in Documents: its own artwork, else the cover beside it.
    record.previewImage = probed.previewImage;
    record.defaultPreviewImage = probed.defaultPreviewImage;
    setCodecs(item.path, record, false);
}

}  // namespace lorvane
