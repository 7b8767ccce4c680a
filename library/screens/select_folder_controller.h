#pragma once

#include <functional>
#include <string>

#include "platform/view_controller.h"

class QAction;
class QListWidget;

namespace lorvane {

class SelectFolderController;

class SelectFolderControllerDelegate {
  public:
    virtual ~SelectFolderControllerDelegate() = default;
    virtual void selectFolderControllerSelectFolder(SelectFolderController& controller,
                                                    const std::string& folder) = 0;
    virtual void dismissSelectFolderController(SelectFolderController& controller) = 0;
};

// One page of the folder picker of Move: the subfolders of `path`, each opening its own page,
// with "Move" (off for the folder the items are in) and "Cancel". Locked folders wear their lock
// badge, and a locked folder's page keeps what it holds to itself (moving into it asks for the
// code).
class SelectFolderController : public ViewController {
    Q_OBJECT

  public:
    using LockCheck = std::function<bool(const std::string& folder)>;

    SelectFolderController(std::string path, std::string currentFolder, QString title,
                           SelectFolderControllerDelegate* delegate, LockCheck isLocked = {},
                           QWidget* parent = nullptr);

    const std::string& path() const { return path_; }
    QListWidget* list() const { return list_; }
    QAction* moveAction() const { return move_; }

  private:
    void openRow(int row);

    const std::string path_;
    const std::string currentFolder_;
    SelectFolderControllerDelegate* const delegate_;
    const LockCheck isLocked_;
    QListWidget* list_;
    QAction* move_;
};

}  // namespace lorvane
