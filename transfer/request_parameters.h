#pragma once

#include <map>
#include <optional>
#include <string>

namespace lorvane {

// The query of a request target: split at '&' into pairs and each pair at its first '=', then
// each name and value percent-decoded on its own, so that an encoded '&' or '=' stays in its
// name or value. '+' is taken as it is. A pair without '=' has an empty value; empty pairs and
// pairs with a malformed escape are left out. The first value of a name counts. Never throws
// for any target.
class RequestParameters {
  public:
    explicit RequestParameters(const std::string& target);
    std::optional<std::string> get(const std::string& name) const;

  private:
    std::map<std::string, std::string> values_;
};

// root + "/" + the client path, when that names a place inside the root as text: no ".."
// component, no NUL byte, and the file system can be asked about it. Empty otherwise. Links are
// not looked at here (see document_path.h).
std::optional<std::string> fullPath(const std::string& root, const std::string& clientPath);

}  // namespace lorvane
