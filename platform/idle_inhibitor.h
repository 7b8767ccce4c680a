#pragma once

#include <optional>

#include <QString>

namespace lorvane {

// Keeps the desktop from going idle (screen saver, screen lock) while it exists, through the
// session's org.freedesktop.ScreenSaver service. Without a session bus or that service it does
// nothing, silently. Main thread only.
class IdleInhibitor {
  public:
    explicit IdleInhibitor(const QString& reason);
    ~IdleInhibitor();
    IdleInhibitor(const IdleInhibitor&) = delete;
    IdleInhibitor& operator=(const IdleInhibitor&) = delete;

    // The desktop granted the inhibition.
    bool active() const { return cookie_.has_value(); }

  private:
    std::optional<uint> cookie_;
};

}  // namespace lorvane
