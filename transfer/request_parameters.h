#pragma once

#include <map>
#include <optional>
#include <string>

namespace lorvane {

// The query of a request target: percent-decoded as a whole, then split at '&' and '='. The
// first value of a name counts.
class RequestParameters {
  public:
    explicit RequestParameters(const std::string& target);
    std::optional<std::string> get(const std::string& name) const;

  private:
    std::map<std::string, std::string> values_;
};

// root + "/" + the client path, when that names a place inside the root: no ".." component, no
// NUL byte, and the file system can be asked about it. Empty otherwise.
std::optional<std::string> fullPath(const std::string& root, const std::string& clientPath);

}  // namespace lorvane
