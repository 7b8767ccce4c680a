#pragma once

#include <string>

namespace lorvane {

// File-system steps of the commands that never follow a link at the place they change and
// never replace an item. Each returns 0 or the errno value of the failure.

// Deletes the item at `path`: a link or file itself, a folder with everything in it. Links
// inside a folder are deleted, never followed, even when the folder changes meanwhile.
int removeItem(const std::string& path);

// Moves the item at `from` to `to`, failing with EEXIST when `to` exists, also when it
// appears at the last moment. A file is copied when `to` is on another file system, so
// that it only ever appears there complete.
int moveWithoutReplacing(const std::string& from, const std::string& to);

// A file removed when this is destroyed, unless kept: a temporary upload on every way out.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return path_; }
    void keep() { path_.clear(); }

  private:
    std::string path_;
};

}  // namespace lorvane
