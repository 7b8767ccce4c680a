/*
 * Keeps the playing order as linked nodes and walks it forward or back. The order is built from
 * items_, which stays as given, and is rebuilt around the current file when the repeat mode or
 * shuffle changes. getItem moves the current node along the links and, if asked to check, drops
 * files that are gone. playListItems_ owns the nodes, while currentPlaylistItem_ can keep a
 * dropped one alive until the walk has left it.
 */
#include "player/play_list.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace lorvane {

namespace {

// Seeded from the system's source of randomness once per thread, so that every run of the
// program shuffles its own way.
int drawFromSeededGenerator() {
    thread_local std::mt19937 generator{std::random_device{}()};
    // Keeping the low 31 bits makes the result fit a non-negative int: 0xffffffff becomes
    // 2147483647.
    return static_cast<int>(generator() & 0x7fffffff);
}

}  // namespace

PlayList::PlayList(std::vector<std::shared_ptr<MediaFile>> mediaFiles,
                   std::shared_ptr<MediaFile> currentMediaFile, int repeatMode, bool randomShuffle,
                   bool fileExistsCheck, Random random, FileExists fileExists)
    : items_(std::move(mediaFiles)),
      repeatMode_(repeatMode),
      randomShuffle_(randomShuffle),
      fileExistsCheck_(fileExistsCheck),
      random_(random ? std::move(random) : Random(&drawFromSeededGenerator)),
      fileExists_(fileExists ? std::move(fileExists) : FileExists([](const std::string& path) {
          std::error_code error;
          // The overload with an error code does not throw; a path that cannot be examined counts
          // as missing.
          return std::filesystem::exists(path, error);
      })) {
    // Comes after the members are set, since a shuffled order already draws from random_.
    createPlaylistWithCurrentMediaFile(currentMediaFile);
}

// The given order, or with shuffle the current file first and the others drawn at random.
std::vector<std::shared_ptr<MediaFile>> PlayList::playingOrder(
    const std::shared_ptr<MediaFile>& current) {
    if (!randomShuffle_) {
        return items_;
    }
    std::vector<std::shared_ptr<MediaFile>> rest;
    for (const auto& file : items_) {
        if (file != current) {
            rest.push_back(file);
        }
    }
    std::vector<std::shared_ptr<MediaFile>> order;
    order.push_back(current);
    // With A, B, C, D and B current, the rest is A, C, D. Draws of 4, 1 and 0 pick index 1 (C),
    // then index 1 of A, D (D), then A, giving B, C, D, A. The loop ends before the remainder
    // would be taken by zero.
    for (std::size_t draws = rest.size(); draws > 0; --draws) {
        const auto index = static_cast<std::size_t>(random_()) % rest.size();
        order.push_back(rest[index]);
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(index));
    }
    return order;
}

void PlayList::createPlaylistWithCurrentMediaFile(const std::shared_ptr<MediaFile>& current) {
    playListItems_.clear();
    // The array then holds this single node, so trackList returns one file; items_ still has the
    // others for a later change of mode.
    if (repeatMode_ == RepeatOne) {
        auto node = PlayListItem::playListItemWithMediaFile(current);
        node->next = node;
        node->prev = node;
        currentPlaylistItem_ = node;
        playListItems_.push_back(node);
        return;
    }
    std::shared_ptr<PlayListItem> previous;
    for (const auto& file : playingOrder(current)) {
        auto node = PlayListItem::playListItemWithMediaFile(file);
        node->prev = previous;
        if (previous) {
            previous->next = node;
        }
        if (file && current && file->filename == current->filename) {
            currentPlaylistItem_ = node;
        }
        playListItems_.push_back(node);
        previous = node;
    }
    // Closing the ends makes a ring; a single file becomes its own neighbour. In a straight list
    // the outer links stay empty, which is how getItem finds the end.
    if (repeatMode_ == RepeatAll && !playListItems_.empty()) {
        playListItems_.front()->prev = playListItems_.back();
        playListItems_.back()->next = playListItems_.front();
    }
}

std::shared_ptr<MediaFile> PlayList::currentItem() const {
    return currentPlaylistItem_ ? currentPlaylistItem_->mediaFile : nullptr;
}

// A record that is not in the list leaves the current node unchanged.
void PlayList::setCurrentItem(const std::shared_ptr<MediaFile>& file) {
    const auto found = std::find_if(playListItems_.begin(), playListItems_.end(),
                                    [&](const auto& node) { return node->mediaFile == file; });
    if (found != playListItems_.end()) {
        currentPlaylistItem_ = *found;
    }
}

// With A, B, C, A current and B's file gone, a step forward reaches B, links A to C, and goes on
// from B's own link to C. In a ring where every file is gone, the array shrinks until it is empty
// and the result is null.
std::shared_ptr<MediaFile> PlayList::getItem(bool forward) {
    while (!playListItems_.empty()) {
        if (!currentPlaylistItem_) {
            return nullptr;
        }
        // Stepping off a straight list leaves no current node, so further steps either way return
        // null until one is set again.
        currentPlaylistItem_ =
            (forward ? currentPlaylistItem_->next : currentPlaylistItem_->prev).lock();
        if (!currentPlaylistItem_) {
            return nullptr;
        }
        const auto& file = currentPlaylistItem_->mediaFile;
        if (!fileExistsCheck_ || (file && fileExists_(file->filename))) {
            return file;
        }
        // The removed node keeps its own links, so the walk goes on from it.
        deleteCurrentItem();
    }
    return nullptr;
}

// Joins the neighbours and drops the node from the array, but leaves currentPlaylistItem_ on it;
// getItem relies on that to continue.
void PlayList::deleteCurrentItem() {
    if (!currentPlaylistItem_) {
        return;
    }
    const auto next = currentPlaylistItem_->next.lock();
    const auto prev = currentPlaylistItem_->prev.lock();
    if (next) {
        next->prev = prev;
    }
    if (prev) {
        prev->next = next;
    }
    std::erase(playListItems_, currentPlaylistItem_);
}

// Setting the same mode again does nothing, so a shuffled order is not redrawn. A real change
// rebuilds from items_, which brings back files dropped as missing until a walk meets them again.
void PlayList::setRepeatMode(int repeatMode) {
    if (repeatMode != repeatMode_) {
        repeatMode_ = repeatMode;
        createPlaylistWithCurrentMediaFile(currentItem());
    }
}

void PlayList::setRandomShuffle(bool randomShuffle) {
    if (randomShuffle != randomShuffle_) {
        randomShuffle_ = randomShuffle;
        createPlaylistWithCurrentMediaFile(currentItem());
    }
}

std::vector<std::shared_ptr<MediaFile>> PlayList::trackList() const {
    std::vector<std::shared_ptr<MediaFile>> files;
    for (const auto& node : playListItems_) {
        files.push_back(node->mediaFile);
    }
    return files;
}

}  // namespace lorvane
