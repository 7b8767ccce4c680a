#pragma once

#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QPushButton;

namespace lorvane {

class DocumentsController;
class RecentController;

// What an empty Documents shows instead of an empty list: how files get in (dropped on the
// window, opened from anywhere, sent over the network with the transfer servers), the buttons to
// open some, and the items played last. It lies over the list of `documents` whenever that has
// no rows and no search is typed.
class EmptyDocumentsView : public QWidget {
    Q_OBJECT

  public:
    // `recent` becomes part of this view; the actions are the window's.
    EmptyDocumentsView(DocumentsController* documents, RecentController* recent, QAction* openFiles,
                       QAction* openLocation);

    RecentController* recent() const { return recent_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void update();

    DocumentsController* const documents_;
    RecentController* const recent_;
    QLabel* recentHeading_;
    QPushButton* clearRecent_;
};

}  // namespace lorvane
