#pragma once

#include <optional>

#include <QString>

namespace lorvane {

// Keeps the desktop from going idle (screen saver, blanking, suspend on idle) while inhibited:
// org.freedesktop.ScreenSaver's Inhibit and UnInhibit on the session bus. Without a session bus
// or without that service it does nothing and says nothing, as a player must still play.
class IdleInhibitor {
  public:
    // `reason` is shown by desktops that list what keeps them awake.
    explicit IdleInhibitor(QString reason);
    ~IdleInhibitor();
    IdleInhibitor(const IdleInhibitor&) = delete;
    IdleInhibitor& operator=(const IdleInhibitor&) = delete;

    // Takes or releases the inhibition; asking for the state already held sends nothing.
    void setInhibited(bool inhibited);
    // Whether the desktop granted an inhibition that is still held.
    bool isInhibited() const { return cookie_.has_value(); }

  private:
    QString reason_;
    std::optional<unsigned> cookie_;
};

}  // namespace lorvane
