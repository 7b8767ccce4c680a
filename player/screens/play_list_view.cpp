/*
 * Shows the playlist as rows of title and duration and reports clicks through callbacks. The
 * setters for the list, the current item and the CUE tracks just store their data; updateTrackList
 * builds the rows from it and has to follow them for a change to show. Marks live in the rows
 * themselves, as icon, bold font and a flag that the marked-row queries read back. Between a new
 * track list and the next rebuild, row numbers and list positions may disagree, so a click checks
 * its range.
 */
#include "player/screens/play_list_view.h"

#include <QHeaderView>
#include <QPixmap>

#include "platform/images.h"
#include "platform/theme.h"
#include "player/display_title.h"
#include "player/screens/screen_text.h"
#include "player/screens/time_split.h"

namespace lorvane {

PlayListView::PlayListView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("playListView");
    setAccessibleName(screenText("Playlist"));
    setColumnCount(2);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(17, 17));
    setStyleSheet("QTreeView::item { padding: 9px 6px; }");
    QFont rowFont = font();
    rowFont.setPointSize(rowFont.pointSize() + 2);
    setFont(rowFont);
    // Off, because a stretched last section would override the resize mode of the duration column;
    // the title column takes the spare width instead.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, theme::kSurface);
    colours.setColor(QPalette::AlternateBase, theme::kSurfaceRaised);
    setPalette(colours);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // An item with a parent is a CUE track; its index among the children is the track number.
        // It returns early, so the song's own callback is not called.
        if (item->parent()) {
            const int track = item->parent()->indexOfChild(item);
            markCueTrack(track);
            if (onSelectCueTrack) {
                onSelectCueTrack(track);
            }
            return;
        }
        const int row = indexOfTopLevelItem(item);
        if (row < 0 || row >= static_cast<int>(trackList_.size())) {
            return;
        }
        // Mark and current item are set before the callback, so a setCurrentTrack for the same
        // file from there finds nothing to change and does not scroll.
        mark(row);
        currentItem_ = trackList_[static_cast<std::size_t>(row)];
        if (onSelect) {
            onSelect(currentItem_);
        }
    });
}

QString PlayListView::durationText(double seconds) {
    // The leading number is padded to two places: 65 seconds read " 1:05", and 3725 read "
    // 1:02:05".
    const auto time = splitTime(seconds);
    if (time.hours > 0) {
        return QString::asprintf("%2u:%02u:%02u", time.hours, time.minutes, time.seconds);
    }
    return QString::asprintf("%2u:%02u", time.minutes, time.seconds);
}

void PlayListView::setTrackList(std::vector<std::shared_ptr<MediaFile>> trackList) {
    trackList_ = std::move(trackList);
}

void PlayListView::updateTrackList() {
    // Deletes the old rows and the marks with them. The current file is marked again below; a CUE
    // track's mark has to be set anew with markCueTrack.
    clear();
    for (const auto& file : trackList_) {
        // The name the player and the desktop's "now playing" show.
        auto* item = new QTreeWidgetItem(this, {displayTitle(*file), durationText(file->duration)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        if (file == cueFile_) {
            for (const auto& [name, length] : cueRows_) {
                auto* track = new QTreeWidgetItem(item, {name, durationText(length)});
                track->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            }
            item->setExpanded(true);
        }
    }
    // A current file that is not in the list gives -1, which leaves all rows unmarked and the view
    // where it is.
    const int row = rowOf(currentItem_);
    mark(row);
    if (row >= 0) {
        scrollToItem(topLevelItem(row), QAbstractItemView::PositionAtCenter);
    }
}

void PlayListView::setCurrentTrack(const std::shared_ptr<MediaFile>& file) {
    // Before the first show just the current item is stored. For the file that is already current
    // nothing moves, which keeps the user's scroll position.
    if (tableLoaded_ && file != currentItem_) {
        const int row = rowOf(file);
        mark(row);
        if (row >= 0) {
            scrollToItem(topLevelItem(row), QAbstractItemView::PositionAtCenter);
        }
    }
    currentItem_ = file;
}

void PlayListView::showEvent(QShowEvent* event) {
    QTreeWidget::showEvent(event);
    // Runs for the first show alone; later ones keep the scroll position.
    if (!tableLoaded_) {
        tableLoaded_ = true;
        // Centred once the rows have their sizes.
        if (const int row = markedRow(); row >= 0) {
            scrollToItem(topLevelItem(row), QAbstractItemView::PositionAtCenter);
        }
    }
}

int PlayListView::rowOf(const std::shared_ptr<MediaFile>& file) const {
    for (std::size_t i = 0; i < trackList_.size(); ++i) {
        // Compares pointers, not paths, and returns the first match.
        if (trackList_[i] == file) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void PlayListView::markItem(QTreeWidgetItem* item, bool marked, const QIcon& icon) {
    item->setIcon(0, icon);
    // The flag that markedRow and markedCueTrack look for; icon and font are for the eye.
    item->setData(0, Qt::UserRole, marked);
    QFont font = item->font(0);
    font.setBold(marked);
    item->setFont(0, font);
}

void PlayListView::mark(int row) {
    const QIcon triangle = images::icon("PlayListTriangle");
    // Unmarked rows keep the mark's room, so the titles stay in one column.
    QPixmap blank(iconSize());
    blank.fill(Qt::transparent);
    // Goes over the top-level rows and leaves the CUE tracks below them alone. A row of -1 matches
    // none and so clears the mark.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        markItem(topLevelItem(i), i == row, i == row ? triangle : QIcon(blank));
    }
}

void PlayListView::setCueTracks(std::shared_ptr<MediaFile> file,
                                std::vector<std::pair<QString, double>> rows) {
    // Tested before rows is moved from in the next line. Empty rows also drop the file, so a song
    // without tracks is not treated as split.
    cueFile_ = rows.empty() ? nullptr : std::move(file);
    cueRows_ = std::move(rows);
}

void PlayListView::markCueTrack(int track) {
    const int row = rowOf(cueFile_);
    if (!cueFile_ || row < 0 || row >= topLevelItemCount()) {
        return;
    }
    QTreeWidgetItem* song = topLevelItem(row);
    QPixmap blank(iconSize());
    blank.fill(Qt::transparent);
    // Every track row is set anew, so the old mark goes as the new one comes, and -1 clears them
    // all.
    for (int i = 0; i < song->childCount(); ++i) {
        markItem(song->child(i), i == track,
                 i == track ? images::icon("PlayListTriangle") : QIcon(blank));
    }
    if (track >= 0 && track < song->childCount()) {
        scrollToItem(song->child(track), QAbstractItemView::PositionAtCenter);
    }
}

int PlayListView::markedCueTrack() const {
    const int row = rowOf(cueFile_);
    if (row < 0 || row >= topLevelItemCount()) {
        return -1;
    }
    const QTreeWidgetItem* song = topLevelItem(row);
    for (int i = 0; i < song->childCount(); ++i) {
        // A row that was never marked has no data here, which reads as false.
        if (song->child(i)->data(0, Qt::UserRole).toBool()) {
            return i;
        }
    }
    return -1;
}

int PlayListView::markedRow() const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->data(0, Qt::UserRole).toBool()) {
            return i;
        }
    }
    return -1;
}

}  // namespace lorvane
