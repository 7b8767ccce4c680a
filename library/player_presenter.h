#pragma once

#include <memory>
#include <vector>

#include "library/media_file.h"

namespace lorvane {

// Whoever shows the player for a chosen item: the item, the list it belongs to (in list order),
// the repeat mode (0 none, 1 all, 2 one) and the shuffle flag.
class PlayerPresenter {
  public:
    virtual ~PlayerPresenter() = default;
    virtual void presentMediaPlayer(std::shared_ptr<MediaFile> current,
                                    std::vector<std::shared_ptr<MediaFile>> mediaFiles,
                                    int repeatMode, bool shuffle) = 0;
    virtual void dismissMediaPlayer() = 0;
};

}  // namespace lorvane
