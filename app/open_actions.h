#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

namespace lorvane {

class MediaOpener;

// The desktop's ways of opening what is not in the lists, on every screen of `window`: Ctrl+O
// asks for files or a folder (several files play as one list; a folder chosen plays what it
// holds), Ctrl+L for the address of a stream.
class OpenActions : public QObject {
    Q_OBJECT

  public:
    OpenActions(QWidget* window, MediaOpener* opener);

    QAction* openFiles() const { return openFiles_; }
    QAction* openLocation() const { return openLocation_; }

    void askForFiles();
    void askForLocation();

  private:
    QWidget* const window_;
    MediaOpener* const opener_;
    QAction* openFiles_;
    QAction* openLocation_;
};

}  // namespace lorvane
