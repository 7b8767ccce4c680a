#include "library/device_library.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <Poco/SHA2Engine.h>

#include "engine/format_context.h"
#include "engine/media_tags.h"
#include "library/device_library_index.h"
#include "library/media_analysis.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace lorvane {

namespace {

namespace fs = std::filesystem;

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

using Tags = DeviceLibraryIndex::Tags;

// The header's tags only: no stream is decoded.
Tags readTags(const std::string& path) {
    Tags tags;
    if (const auto context = FormatContext::open(path)) {
        tags.title = titleTag(*context);
        tags.album = albumTag(*context);
        tags.track = trackNumber(*context);
    }
    return tags;
}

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
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
            continue;
        }
        if (video && codec->codec_type == AVMEDIA_TYPE_VIDEO && !haveVideo) {
            haveVideo = true;
            record.videoCodec = fourCharacterCode(codec->codec_id, codec->codec_tag);
            record.width = codec->width;
            record.height = codec->height;
        } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO && !haveAudio) {
            haveAudio = true;
            record.audioCodec = fourCharacterCode(codec->codec_id, codec->codec_tag);
        }
    }
}

// The tags of each item: from the index where the file is as it was when they were read (same
// size, same time of last change), else from its header; what was read is remembered, all in
// one transaction. Listing a big library again then opens only the files that changed.
std::vector<Tags> tagsOf(const std::vector<DeviceLibrary::Item>& items, DeviceLibraryIndex* index) {
    std::vector<Tags> tags;
    tags.reserve(items.size());
    std::vector<DeviceLibraryIndex::Remembered> read;
    for (const auto& item : items) {
        struct stat status {};
        const bool known = ::stat(item.path.c_str(), &status) == 0;
        const int64_t modified =
            static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
        if (index && known) {
            if (auto remembered = index->knownTags(item.path, status.st_size, modified)) {
                tags.push_back(std::move(*remembered));
                continue;
            }
        }
        tags.push_back(readTags(item.path));
        if (known) {
            read.push_back({item.path, status.st_size, modified, tags.back()});
        }
    }
    if (index) {
        index->rememberTags(read);
    }
    return tags;
}

}  // namespace

uint64_t deviceLibraryItemId(const std::string& absolutePath) {
    Poco::SHA2Engine engine(Poco::SHA2Engine::SHA_256);
    engine.update(absolutePath.data(), static_cast<unsigned>(absolutePath.size()));
    const auto& digest = engine.digest();
    uint64_t id = 0;
    for (int i = 0; i < 8; ++i) {
        id = (id << 8) | digest[static_cast<std::size_t>(i)];
    }
    return id;
}

std::string deviceLibraryKey(uint64_t id) {
    return std::string(kDeviceLibraryKeyPrefix) + std::to_string(id);
}

bool isDeviceLibraryKey(const std::string& text) {
    return text.starts_with(kDeviceLibraryKeyPrefix);
}

std::string fourCharacterCode(int codecId, uint32_t codecTag) {
    static const std::map<int, const char*> codes = {
        {AV_CODEC_ID_H264, "avc1"},       {AV_CODEC_ID_HEVC, "hvc1"},
        {AV_CODEC_ID_MPEG4, "mp4v"},      {AV_CODEC_ID_MPEG2VIDEO, "mp2v"},
        {AV_CODEC_ID_MPEG1VIDEO, "mp1v"}, {AV_CODEC_ID_H263, "s263"},
        {AV_CODEC_ID_VP8, "vp08"},        {AV_CODEC_ID_VP9, "vp09"},
        {AV_CODEC_ID_AV1, "av01"},        {AV_CODEC_ID_MJPEG, "jpeg"},
        {AV_CODEC_ID_PRORES, "apcn"},     {AV_CODEC_ID_AAC, "mp4a"},
        {AV_CODEC_ID_MP3, ".mp3"},        {AV_CODEC_ID_MP2, ".mp2"},
        {AV_CODEC_ID_AC3, "ac-3"},        {AV_CODEC_ID_EAC3, "ec-3"},
        {AV_CODEC_ID_ALAC, "alac"},       {AV_CODEC_ID_FLAC, "fLaC"},
        {AV_CODEC_ID_OPUS, "Opus"},       {AV_CODEC_ID_VORBIS, "vorb"},
        {AV_CODEC_ID_PCM_S16LE, "lpcm"},  {AV_CODEC_ID_PCM_S16BE, "twos"},
        {AV_CODEC_ID_PCM_S24LE, "lpcm"},  {AV_CODEC_ID_PCM_F32LE, "lpcm"},
        {AV_CODEC_ID_AMR_NB, "samr"},     {AV_CODEC_ID_DTS, "dtsc"},
    };
    if (const auto known = codes.find(codecId); known != codes.end()) {
        return known->second;
    }
    if (codecTag != 0) {
        std::string code;
        for (int i = 0; i < 4; ++i) {
            const char c = static_cast<char>((codecTag >> (8 * i)) & 0xff);
            code += (c >= 0x20 && c < 0x7f) ? c : ' ';
        }
        // Surrounding white space is not part of the code.
        const auto first = code.find_first_not_of(' ');
        const auto last = code.find_last_not_of(' ');
        if (first != std::string::npos) {
            return code.substr(first, last - first + 1);
        }
    }
    return avcodec_get_name(static_cast<AVCodecID>(codecId));
}

DeviceLibrary::DeviceLibrary(std::string musicFolder, std::string videosFolder,
                             std::shared_ptr<DeviceLibraryIndex> index)
    : musicFolder_(std::move(musicFolder)),
      videosFolder_(std::move(videosFolder)),
      index_(std::move(index)) {}

std::vector<DeviceLibrary::Item> DeviceLibrary::scan(const std::string& folder, bool video) const {
    std::vector<Item> items;
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) {
        return items;
    }
    const fs::path root = fs::absolute(folder, error).lexically_normal();
    const auto& extensions = video ? kVideoExtensions : kAudioExtensions;
    std::vector<std::pair<uint64_t, std::string>> keys;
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
        keys.emplace_back(id, item.path);
        items.push_back(std::move(item));
    }
    if (index_) {
        index_->add(keys);  // one transaction for the whole folder
    }
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.path < b.path; });
    return items;
}

std::vector<DeviceLibrary::Item> DeviceLibrary::movies() const {
    auto items = scan(videosFolder_, true);
    const auto tags = tagsOf(items, index_.get());
    for (std::size_t i = 0; i < items.size(); ++i) {
        Item& item = items[i];
        item.title = tags[i].title;
        if (item.title.empty()) {
            item.title = fs::path(item.path).stem().string();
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
    const auto allTags = tagsOf(items, index_.get());
    for (std::size_t i = 0; i < items.size(); ++i) {
        Item& item = items[i];
        const Tags& tags = allTags[i];
        item.title = tags.title.empty() ? fs::path(item.path).stem().string() : tags.title;
        const fs::path folder = fs::path(item.path).parent_path();
        const std::string group =
            tags.album.empty() ? "folder:" + folder.string() : "album:" + tags.album;
        if (!titles.count(group)) {
            titles[group] = tags.album.empty() ? folder.filename().string() : tags.album;
        }
        groups[group].push_back({std::move(item), tags.track});
    }
    std::vector<Album> albums;
    for (auto& [group, songs] : groups) {
        std::stable_sort(songs.begin(), songs.end(), [](const Song& a, const Song& b) {
            return a.track != b.track ? a.track < b.track : a.item.path < b.item.path;
        });
        Album album{titles[group], {}};
        for (Song& song : songs) {
            album.items.push_back(std::move(song.item));
        }
        albums.push_back(std::move(album));
    }
    std::stable_sort(albums.begin(), albums.end(),
                     [](const Album& a, const Album& b) { return a.title < b.title; });
    return albums;
}

void DeviceLibrary::analyzeMovie(const Item& item, MediaFile& record) {
    MediaFile probed;
    analyzeMediaFile(item.path, probed);
    record.mediaType = MediaTypeVideo;
    record.title = probed.title ? probed.title : std::optional<std::string>(item.title);
    record.duration = probed.duration;
    setCodecs(item.path, record, true);
}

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
    // Only the song's own artwork: a picture beside it is not part of the library item.
    if (probed.defaultPreviewImage) {
        record.previewImage = probed.defaultPreviewImage;
        record.defaultPreviewImage = probed.defaultPreviewImage;
    }
    setCodecs(item.path, record, false);
}

}  // namespace lorvane
