#pragma once

#include <QListView>
#include <QString>

namespace lorvane {

// The list every browser shows: rows drawn by `FileItemCell`, one chosen at a time, never edited
// in place, and a line of text while it has no rows: the list's own, or, during a search that
// finds nothing, that nothing was found.
class FileItemListView : public QListView {
  public:
    explicit FileItemListView(QWidget* parent = nullptr);

    void setEmptyText(const QString& text);
    // The text searched for; empty when there is no search.
    void setSearchText(const QString& text);
    // What the list says while it has no rows.
    QString shownEmptyText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString emptyText_;
    QString searchText_;
};

}  // namespace lorvane
