#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lorvane {

// The steps that change the user's files, shared by the file manager and both servers. Paths
// are bytes; each step returns 0 or the errno value of its failure and never throws. No step
// follows a link at the place it changes, and none replaces an existing item.

// Bytes copied so far of the total, while a move copies across file systems.
using CopyProgress = std::function<void(uint64_t done, uint64_t total)>;

// One folder, without intermediate folders (EEXIST when anything is there, a link included).
int createFolder(const std::string& path);

// Moves or renames the item at `from` to `to`, failing with EEXIST when `to` exists, also when
// it appears at the last moment. When `to` is on another file system the item (a folder with
// everything in it, links as links) is copied into a hidden item beside `to`, moved into place,
// and only then deleted at `from`; `progress` hears how far the copy has come.
int moveWithoutReplacing(const std::string& from, const std::string& to,
                         const CopyProgress& progress = {});

// Deletes the item at `path`: a link or file itself, a folder with everything in it. Links
// inside are deleted, never followed, even when the tree changes meanwhile. The walk holds two
// descriptors at most, however deep the tree.
int removeItem(const std::string& path);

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
