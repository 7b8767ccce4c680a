#pragma once

#include <string>

namespace lorvane::ftp {

// Told what clients changed inside the served folder, on the thread of the client's session.
// Paths are the root as the engine was given it, then the client's path below it.
class ChangeListener {
  public:
    virtual ~ChangeListener() = default;
    // A file or an empty folder was deleted.
    virtual void itemDeleted(const std::string& path) = 0;
    virtual void itemMoved(const std::string& path, const std::string& toPath) = 0;
    // A file was uploaded completely (stored, appended to or stored under a unique name).
    virtual void itemUploaded(const std::string& path) = 0;
};

}  // namespace lorvane::ftp
