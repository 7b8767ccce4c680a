#pragma once

#include <QWidget>

class QLineEdit;
class QListView;
class QSortFilterProxyModel;

namespace lorvane {

// The search row above a browser's list: its text keeps the rows that hold it (through `filter`,
// a SearchFilter: name or artist and album line, any case and accents), Ctrl+F anywhere in `screen`
// comes here while the row shows, and Down moves into the list, onto its first row when none is
// current.
class SearchBar : public QWidget {
  public:
    SearchBar(QListView* list, QSortFilterProxyModel* filter, QWidget* screen);

    QLineEdit* field() const { return field_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QListView* const list_;
    QSortFilterProxyModel* const filter_;
    QLineEdit* const field_;
};

}  // namespace lorvane
