#pragma once

#include <functional>
#include <vector>

#include <QDialog>

#include "player/screens/selection_rows.h"

class QTreeWidget;

namespace lorvane {

// A small modal list over the player: an audio track, subtitles, a chapter, a CUE track or an
// equalizer preset. Up and Down move, Enter chooses, Escape or the button closes it. A choice is
// handed on before the list closes.
class SelectionList : public QDialog {
  public:
    // `closeText` names the button that closes the list without a choice.
    SelectionList(const QString& title, const std::vector<SelectionRow>& rows, int checkedRow,
                  const QString& closeText, QWidget* parent);

    int rowCount() const;
    SelectionRow row(int index) const;
    // The row with the check mark, or -1.
    int checkedRow() const { return checkedRow_; }
    // As a click on the row does.
    void choose(int index);

    std::function<void(int row)> onSelect;

  private:
    QTreeWidget* list_;
    int checkedRow_;
};

}  // namespace lorvane
