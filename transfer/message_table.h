#pragma once

#include <map>
#include <string>

namespace lorvane {

// The server's messages, looked up by their English text in "Localizable.strings" of the
// "NetworkFileManager" resources ("key" = "value"; lines). A missing entry is the key itself.
class MessageTable {
  public:
    static MessageTable load(const std::string& resourceDirectory);
    std::string text(const std::string& key) const;

  private:
    std::map<std::string, std::string> entries_;
};

}  // namespace lorvane
