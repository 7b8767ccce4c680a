#pragma once

#include <string>

namespace lorvane {

// Where Lorvane keeps the user's files: a home holding Documents/ and Library/. The home is
// `override` (--home) when given, else $LORVANE_HOME, else $XDG_DATA_HOME/lorvane, else
// ~/.local/share/lorvane; always absolute and without a trailing slash.
class Paths {
  public:
    explicit Paths(const std::string& override = {});

    const std::string& home() const { return home_; }
    std::string documents() const { return home_ + "/Documents"; }
    std::string library() const { return home_ + "/Library"; }
    std::string streams() const { return library() + "/Streams"; }
    std::string database() const { return library() + "/Database.sqlite"; }

  private:
    std::string home_;
};

}  // namespace lorvane
