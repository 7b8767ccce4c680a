#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QColor>

namespace lorvane {

// The user's preferences, kept in $XDG_CONFIG_HOME/lorvane/lorvane.ini. Every key ends in
// "Preference". Changes are visible to every reader of this process at once; sync() writes them
// to the file (and reads what another process wrote).
class Defaults {
  public:
    static bool contains(const std::string& key);
    static void remove(const std::string& key);
    static void sync();

    static bool boolean(const std::string& key, bool fallback);
    static void setBoolean(const std::string& key, bool value);
    static int integer(const std::string& key, int fallback);
    static void setInteger(const std::string& key, int value);
    static std::string text(const std::string& key, const std::string& fallback);
    static void setText(const std::string& key, const std::string& value);
    static QColor colour(const std::string& key, const QColor& fallback);
    static void setColour(const std::string& key, const QColor& colour);

    // Lists of numbers (equalizer gains). Stored with one decimal, so the file reads "3.5", not
    // the binary noise of a float ("3.5000000001").
    static std::optional<std::vector<double>> numberList(const std::string& key);
    static void setNumberList(const std::string& key, const std::vector<double>& values);
    static std::optional<std::vector<float>> floatList(const std::string& key);
    static void setFloatList(const std::string& key, const std::vector<float>& values);
};

}  // namespace lorvane
