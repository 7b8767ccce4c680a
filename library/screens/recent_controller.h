#pragma once

#include <functional>
#include <memory>
#include <string>

#include "library/screens/media_item_list_controller.h"

class QAction;

namespace lorvane {

class PlayerPresenter;
class RecentItems;

// What the list of items played last needs from the shell.
struct RecentEnvironment {
    std::shared_ptr<Database> database;
    PlayerPresenter* player = nullptr;
    std::shared_ptr<RecentItems> recent;
    // Whether an item may not be listed (it lies in a locked folder).
    std::function<bool(const std::string& key)> hidden;
};

// "Recent": the items played last, newest first, from any folder or source, each with its
// resume point as its row shows it. Items in locked folders and files that have gone are left
// out. A chosen item plays on from where it was left; Clear empties the list.
class RecentController : public MediaItemListController {
    Q_OBJECT

  public:
    explicit RecentController(RecentEnvironment environment, QWidget* parent = nullptr);

    // Reads the list again (it is read whenever the screen comes).
    void reload();
    QAction* clearAction() const { return clear_; }

  signals:
    // The list was read and shown.
    void reloaded();

  protected:
    void itemChosen(int row) override;
    void showEvent(QShowEvent* event) override;

  private:
    const RecentEnvironment environment_;
    QAction* clear_;
};

}  // namespace lorvane
