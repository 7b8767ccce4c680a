#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/media_file.h"

namespace lorvane {

// One node of a playlist. Links are weak: the playlist's node array owns the nodes.
struct PlayListItem {
    static std::shared_ptr<PlayListItem> playListItemWithMediaFile(
        std::shared_ptr<MediaFile> file) {
        auto item = std::make_shared<PlayListItem>();
        item->mediaFile = std::move(file);
        return item;
    }

    std::weak_ptr<PlayListItem> prev;
    std::weak_ptr<PlayListItem> next;
    std::shared_ptr<MediaFile> mediaFile;
};

// The files one visit of the player plays. The repeat modes are the way the nodes are linked:
// a straight list (none), a ring (all) or one node linked to itself (one). Records are compared
// by identity.
class PlayList {
  public:
    enum RepeatMode { RepeatNone = 0, RepeatAll = 1, RepeatOne = 2 };

    // A generator seeded from the system's randomness by default; tests give their own.
    using Random = std::function<int()>;
    using FileExists = std::function<bool(const std::string& path)>;

    PlayList(std::vector<std::shared_ptr<MediaFile>> mediaFiles,
             std::shared_ptr<MediaFile> currentMediaFile, int repeatMode, bool randomShuffle,
             bool fileExistsCheck, Random random = {}, FileExists fileExists = {});

    void createPlaylistWithCurrentMediaFile(const std::shared_ptr<MediaFile>& current);

    std::shared_ptr<MediaFile> currentItem() const;
    // Makes current the first node in playing order that holds this very record.
    void setCurrentItem(const std::shared_ptr<MediaFile>& file);
    std::shared_ptr<MediaFile> nextItem() { return getItem(true); }
    std::shared_ptr<MediaFile> prevItem() { return getItem(false); }
    std::shared_ptr<MediaFile> getItem(bool forward);
    void deleteCurrentItem();

    int repeatMode() const { return repeatMode_; }
    bool randomShuffle() const { return randomShuffle_; }
    void setRepeatMode(int repeatMode);
    void setRandomShuffle(bool randomShuffle);

    // The files in playing order.
    std::vector<std::shared_ptr<MediaFile>> trackList() const;
    const std::vector<std::shared_ptr<MediaFile>>& items() const { return items_; }

  private:
    std::vector<std::shared_ptr<MediaFile>> playingOrder(const std::shared_ptr<MediaFile>& current);

    const std::vector<std::shared_ptr<MediaFile>> items_;
    std::shared_ptr<PlayListItem> currentPlaylistItem_;
    std::vector<std::shared_ptr<PlayListItem>> playListItems_;
    int repeatMode_;
    bool randomShuffle_;
    const bool fileExistsCheck_;
    Random random_;
    FileExists fileExists_;
};

}  // namespace lorvane
