#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QColor>

namespace lorvane {

// The user's preferences, kept in $XDG_CONFIG_HOME/lorvane/lorvane.ini. Every key ends in
// "Preference".
class Defaults {
  public:
    static std::optional<std::vector<float>> floatList(const std::string& key);
    static void setFloatList(const std::string& key, const std::vector<float>& values);
    static QColor colour(const std::string& key, const QColor& fallback);
    static void setColour(const std::string& key, const QColor& colour);
    static int integer(const std::string& key, int fallback);
    static bool boolean(const std::string& key, bool fallback);
    static void setBoolean(const std::string& key, bool value);
    static void setInteger(const std::string& key, int value);
};

}  // namespace lorvane
