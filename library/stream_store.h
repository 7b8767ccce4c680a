#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/media_file.h"

namespace lorvane {

class Database;

// The saved network streams: one file per stream in one folder, named after the title with the
// extension "stream" and holding exactly the URL's bytes, each with its record in the database.
// The form and the command line save through here. Blocking (a save probes the URL): call it
// off the GUI thread. No Qt here.
class StreamStore {
  public:
    // Fills `record` from the source at `url` (media type 0 when it cannot be opened). The
    // deadline ends a probe of a host that accepts but never answers.
    using Probe = std::function<void(const std::string& url, MediaFile& record,
                                     std::chrono::steady_clock::time_point deadline)>;

    struct Stream {
        std::string title;
        std::string url;
    };

    enum class Status { Saved, InvalidTitle, AlreadyExists, UnableToOpen, WriteFailed, NotFound };

    struct Result {
        Status status = Status::Saved;
        MediaFile record;  // the stored record when saved
    };

    static constexpr const char* kExtension = ".stream";

    StreamStore(std::string folder, std::shared_ptr<Database> database, Probe probe = {});

    const std::string& folder() const { return folder_; }
    void setProbeTimeout(std::chrono::milliseconds timeout) { probeTimeout_ = timeout; }

    // A title that can stand as a file name directly in the folder: not empty, not "." or "..",
    // no "/" or NUL, and title + ".stream" within the file system's 255-byte name limit.
    static bool isValidTitle(const std::string& title);
    // The stream file of `title` in `folder`.
    static std::string streamPath(const std::string& folder, const std::string& title);
    // The title of a stream file's name, or nothing for a name without the extension.
    static std::optional<std::string> titleOfName(const std::string& name);

    // Every stream, titles in byte order.
    std::vector<Stream> list() const;
    bool exists(const std::string& title) const;
    // The URL of a stream, or nothing when its file cannot be read.
    std::optional<std::string> url(const std::string& title) const;
    // The address a stream file holds, without the line break a hand-made file may end with;
    // nothing when it is no regular file or cannot be read.
    static std::optional<std::string> readAddress(const std::string& streamFile);

    // Adds a stream (`oldTitle` empty) or changes the stream `oldTitle` to `title` and `url`. A
    // new or changed URL is probed first; nothing on disk or in the database changes unless the
    // probe opens it. A renamed stream keeps its record (resume position, preview) when its URL
    // stays. The file is written under a temporary name and moved into place, the new file
    // before the old one goes, so a stream file is never seen half written.
    Result save(const std::string& title, const std::string& url,
                const std::optional<std::string>& oldTitle = std::nullopt);
    // Deletes the stream's file and its record.
    Status remove(const std::string& title);

  private:
    const std::string folder_;
    const std::shared_ptr<Database> database_;
    const Probe probe_;
    std::chrono::milliseconds probeTimeout_{15000};
};

// The alert texts of a failed save, in English (the screens translate the same keys).
std::string streamAlreadyExistsText(const std::string& title);
std::string unableToOpenStreamText(const std::string& url);
// A stream file that could not be written (a full or read-only disk): reported, not ignored.
std::string cannotSaveStreamText(const std::string& title);

}  // namespace lorvane
