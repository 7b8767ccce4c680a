#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lorvane {

// The user's preferences, kept in $XDG_CONFIG_HOME/lorvane/lorvane.ini. Every key ends in
// "Preference".
class Defaults {
  public:
    static std::optional<std::vector<float>> floatList(const std::string& key);
    static void setFloatList(const std::string& key, const std::vector<float>& values);
};

}  // namespace lorvane
