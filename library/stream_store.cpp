/*
 * Keeps network addresses as small files and holds the database records in step with them. save()
 * checks the titles, probes a new address, writes a temporary file, moves it into place and only
 * then touches the database; remove() likewise deletes the file before its record. list(),
 * exists() and url() look at the files alone and never ask the database. Titles given to the store
 * pass isValidTitle() before streamPath() turns them into paths, so a title cannot lead out of the
 * folder.
 */
#include "library/stream_store.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/database.h"
#include "library/file_operations.h"
#include "library/media_analysis.h"

namespace lorvane {

namespace {

// The longest file name the usual Linux file systems take, in bytes.
constexpr std::size_t kMaxNameBytes = 255;

// Gives the whole content as raw bytes, or nothing for a path that is no regular file or cannot be
// opened. An empty file gives an empty string, not nothing.
std::optional<std::string> readFile(const std::string& path) {
    if (!isRegularFile(path)) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Writes `bytes` to a new file in `folder` whose name does not end in ".stream" (so no list
// takes it for a stream while it grows) and returns its path; empty on failure.
std::string writeTemporary(const std::string& folder, const std::string& bytes) {
    std::string name = folder + "/.stream-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return {};
    }
    // write() may take only part of the bytes: if it takes 10 of 30, the next turn offers the
    // remaining 20. A signal that interrupts it just repeats the turn.
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            ::close(fd);
            ::unlink(name.c_str());
            return {};
        }
        written += static_cast<std::size_t>(count);
    }
    // Readable as an ordinary file, and on the disk before the name is.
    ::fchmod(fd, 0644);
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(name.c_str());
        return {};
    }
    return name;
}

// Puts `bytes` at `path` in one step; with `replace` off an existing file wins (EEXIST).
int writeAtomically(const std::string& folder, const std::string& path, const std::string& bytes,
                    bool replace) {
    const std::string temporary = writeTemporary(folder, bytes);
    if (temporary.empty()) {
        return errno ? errno : EIO;
    }
    const int result = replace ? (::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno)
                               : moveWithoutReplacing(temporary, path);
    if (result != 0) {
        ::unlink(temporary.c_str());
    }
    return result;
}

void defaultProbe(const std::string& url, MediaFile& record,
                  std::chrono::steady_clock::time_point deadline) {
    // The callback turns true once the deadline has passed. steady_clock does not jump when the
    // system time is changed.
    analyzeMediaFile(url, record,
                     [deadline] { return std::chrono::steady_clock::now() > deadline; });
}

// What a probe learns, copied into a stored record (its key and identity stay).
void takeProbe(MediaFile& record, const MediaFile& probed) {
    // The whole record is overwritten below and these three fields are put back, so any other
    // field comes from the probe unless it is saved here as well.
    const int64_t objectID = record.objectID;
    const std::string filename = record.filename;
    const double position = record.position;
    record = probed;
    record.objectID = objectID;
    record.filename = filename;
    record.position = position;
}

}  // namespace

// An empty `probe` selects defaultProbe, since calling an empty std::function would throw.
StreamStore::StreamStore(std::string folder, std::shared_ptr<Database> database, Probe probe)
    : folder_(std::move(folder)),
      database_(std::move(database)),
      probe_(probe ? std::move(probe) : Probe(defaultProbe)) {}

bool StreamStore::isValidTitle(const std::string& title) {
    // The extension counts towards the limit: ".stream" takes 7 of the 255 bytes, so a title may
    // have at most 248 bytes, not characters.
    return isValidItemName(title) &&
           title.size() + std::char_traits<char>::length(kExtension) <= kMaxNameBytes;
}

std::string StreamStore::streamPath(const std::string& folder, const std::string& title) {
    return folder + "/" + title + kExtension;
}

std::optional<std::string> StreamStore::titleOfName(const std::string& name) {
    const std::string extension = kExtension;
    // "jazz.stream" gives "jazz"; ".stream" alone would leave an empty title and gives nothing.
    if (name.size() <= extension.size() || !name.ends_with(extension)) {
        return std::nullopt;
    }
    return name.substr(0, name.size() - extension.size());
}

std::vector<StreamStore::Stream> StreamStore::list() const {
    std::vector<Stream> streams;
    for (const std::string& name : listFolder(folder_)) {
        const auto title = titleOfName(name);
        if (!title) {
            continue;
        }
        // A stream file that cannot be read is left out of the list; the others still appear.
        if (auto address = readAddress(folder_ + "/" + name)) {
            streams.push_back({*title, std::move(*address)});
        }
    }
    std::sort(streams.begin(), streams.end(),
              [](const Stream& a, const Stream& b) { return a.title < b.title; });
    return streams;
}

bool StreamStore::exists(const std::string& title) const {
    return isValidTitle(title) && ::access(streamPath(folder_, title).c_str(), F_OK) == 0;
}

std::optional<std::string> StreamStore::url(const std::string& title) const {
    if (!isValidTitle(title)) {
        return std::nullopt;
    }
    return readAddress(streamPath(folder_, title));
}

std::optional<std::string> StreamStore::readAddress(const std::string& streamFile) {
    auto address = readFile(streamFile);
    // Each turn drops one character, so an ending of "\r\n" goes completely, as do several blank
    // lines.
    while (address && !address->empty() && (address->back() == '\n' || address->back() == '\r')) {
        address->pop_back();
    }
    return address;
}

StreamStore::Result StreamStore::save(const std::string& title, const std::string& url,
                                      const std::optional<std::string>& oldTitle) {
    if (!isValidTitle(title) || (oldTitle && !isValidTitle(*oldTitle))) {
        return {Status::InvalidTitle, {}};
    }
    const std::string path = streamPath(folder_, title);
    // True for a new stream and for a changed title. Only an edit that keeps its title may
    // overwrite the file at `path`.
    const bool renamed = !oldTitle || *oldTitle != title;
    if (renamed && ::access(path.c_str(), F_OK) == 0) {
        return {Status::AlreadyExists, {}};
    }
    std::optional<std::string> oldUrl;
    std::string oldPath;
    if (oldTitle) {
        oldPath = streamPath(folder_, *oldTitle);
        // Read raw, without readAddress(): a file that ends in a line break differs from the same
        // URL without one, so it is probed and rewritten.
        oldUrl = readFile(oldPath);
        if (!oldUrl) {
            return {Status::NotFound, {}};
        }
    }

    // Probing comes first: a URL that cannot be opened leaves files and records untouched.
    const bool probe = !oldUrl || *oldUrl != url;
    MediaFile probed;
    // A rename that keeps the URL skips this, so it needs no answer from the host.
    if (probe) {
        probed.filename = url;
        probe_(url, probed, std::chrono::steady_clock::now() + probeTimeout_);
        if (probed.mediaType == MediaTypeUnknown) {
            return {Status::UnableToOpen, {}};
        }
    }

    // The existence check above can be outdated after a probe, which has 15 seconds by default.
    // Passing !renamed as `replace` keeps a file that appeared at the new title meanwhile and
    // reports AlreadyExists.
    if (const int error = writeAtomically(folder_, path, url, !renamed); error != 0) {
        return {error == EEXIST ? Status::AlreadyExists : Status::WriteFailed, {}};
    }
    if (oldTitle && renamed) {
        // The record goes with the file, then the old file goes.
        database_->moveItem(oldPath, path);
        ::unlink(oldPath.c_str());
    }
    // A changed URL changes the file's fingerprint: the lookup starts a fresh record then.
    MediaFile record = database_->mediaFileWithFilename(path);
    // Without a probe the record is returned as the lookup gave it; with one, the probe's findings
    // are merged into it and stored.
    if (probe) {
        takeProbe(record, probed);
        database_->updateMediaFile(record);
    }
    return {Status::Saved, std::move(record)};
}

StreamStore::Status StreamStore::remove(const std::string& title) {
    if (!isValidTitle(title)) {
        return Status::InvalidTitle;
    }
    const std::string path = streamPath(folder_, title);
    // The record is removed only once the file is gone. A failed unlink() also gives NotFound and
    // leaves the record in place.
    if (!isRegularFile(path) || ::unlink(path.c_str()) != 0) {
        return Status::NotFound;
    }
    database_->removeMediaFileWithFilename(path);
    return Status::Saved;
}

std::string streamAlreadyExistsText(const std::string& title) {
    return "Stream \"" + title + "\" already exists";
}

std::string unableToOpenStreamText(const std::string& url) {
    return "Unable to open stream \"" + url + "\"";
}

std::string cannotSaveStreamText(const std::string& title) {
    return "Cannot save stream \"" + title + "\"";
}

}  // namespace lorvane
