#pragma once

#include <memory>
#include <vector>

#include "library/media_file.h"

namespace lorvane {

// Whoever shows the player screen for a chosen item (the file manager now, the other managers
// later): the record to start with, the list it belongs to (in list order), the repeat mode
// (0 none, 1 all, 2 one) and the shuffle flag.
class PlayerPresenter {
  public:
    virtual ~PlayerPresenter() = default;

    virtual void presentMediaPlayer(std::shared_ptr<MediaFile> current,
                                    std::vector<std::shared_ptr<MediaFile>> files, int repeatMode,
                                    bool randomShuffle) = 0;
    virtual bool isPresentingMediaPlayer() const = 0;
    // Closes the player (storing its position as the back action does).
    virtual void dismissMediaPlayer(bool animated) = 0;
};

}  // namespace lorvane
