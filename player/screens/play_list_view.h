#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QTreeWidget>

#include "library/media_file.h"

namespace lorvane {

// The playlist pane of the audio player: every file of the list in playing order with its
// duration, the playing one marked. Marks go by record identity, so two records of one path are
// two rows. A song that a CUE sheet splits has its tracks listed under its row.
class PlayListView : public QTreeWidget {
  public:
    explicit PlayListView(QWidget* parent = nullptr);

    void setTrackList(std::vector<std::shared_ptr<MediaFile>> trackList);
    void setCurrentItem(std::shared_ptr<MediaFile> file) { currentItem_ = std::move(file); }
    // Moves the mark to `file` and brings its row to the middle.
    void setCurrentTrack(const std::shared_ptr<MediaFile>& file);
    // Rebuilds the rows from the track list and marks the current file.
    void updateTrackList();
    // The CUE tracks of `file` (names and lengths), listed under its row from the next update.
    void setCueTracks(std::shared_ptr<MediaFile> file,
                      std::vector<std::pair<QString, double>> rows);
    const std::shared_ptr<MediaFile>& cueFile() const { return cueFile_; }
    // Marks the CUE track that plays (-1: none).
    void markCueTrack(int track);
    // The CUE track row that carries the mark, or -1.
    int markedCueTrack() const;

    // The row that carries the mark, or -1.
    int markedRow() const;
    const std::shared_ptr<MediaFile>& currentFile() const { return currentItem_; }

    // "%2u:%02u:%02u" from one hour on, else "%2u:%02u".
    static QString durationText(double seconds);

    std::function<void(const std::shared_ptr<MediaFile>&)> onSelect;
    std::function<void(int track)> onSelectCueTrack;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void mark(int row);
    static void markItem(QTreeWidgetItem* item, bool marked, const QIcon& icon);
    int rowOf(const std::shared_ptr<MediaFile>& file) const;

    bool tableLoaded_ = false;
    std::shared_ptr<MediaFile> currentItem_;
    std::vector<std::shared_ptr<MediaFile>> trackList_;
    std::shared_ptr<MediaFile> cueFile_;
    std::vector<std::pair<QString, double>> cueRows_;
};

}  // namespace lorvane
