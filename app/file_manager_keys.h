#pragma once

#include <QObject>

class QLabel;
class QWidget;

namespace lorvane {

class DocumentsController;

// The file manager's desktop keys: F2 renames the current item, Ctrl+F
// goes to the search field, ? shows (and hides) the keys of the screen.
class FileManagerKeys : public QObject {
  public:
    explicit FileManagerKeys(QWidget* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The folder list the window shows now, or null.
    DocumentsController* shownList() const;
    void rename(DocumentsController& list);
    void toggleHelp();

    QWidget* const window_;
    QLabel* help_ = nullptr;
};

}  // namespace lorvane
