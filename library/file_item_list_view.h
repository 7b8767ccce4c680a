#pragma once

#include <QListView>
#include <QString>

namespace lorvane {

// The list every browser shows: rows drawn by `FileItemCell`, one chosen at a time, never edited
// in place, and a line of text while it has no rows.
class FileItemListView : public QListView {
  public:
    explicit FileItemListView(QWidget* parent = nullptr);

    void setEmptyText(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString emptyText_;
};

}  // namespace lorvane
