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
    // While its rows are still being read the list says so instead of the empty text.
    void setLoading(bool loading);
    bool isLoading() const { return loading_; }
    // The text searched for; empty when there is no search.
    void setSearchText(const QString& text);
    // What the list says while it has no rows.
    QString shownEmptyText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString emptyText_;
    bool loading_ = false;
    QString searchText_;
};

}  // namespace lorvane
