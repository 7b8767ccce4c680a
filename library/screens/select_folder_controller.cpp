/*
 * Lists the subfolders of one folder and lets the user walk down by pushing a further page of the
 * same class for each folder opened. All pages share the delegate, the lock check and the folder
 * the items come from, so Move or Cancel on any page reports to the same place. The rows are read
 * once, in the constructor, and a page does not follow later changes on disk.
 */
#include "library/screens/select_folder_controller.h"

#include <algorithm>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

#include "library/file_operations.h"
#include "library/screens/screen_text.h"
#include "platform/images.h"
#include "platform/navigation_controller.h"
#include "text/natural_order.h"

namespace lorvane {
namespace {

// Holds a row's full path as bytes, beside the name that it shows.
constexpr int kPathRole = Qt::UserRole + 1;

}  // namespace

SelectFolderController::SelectFolderController(std::string path, std::string currentFolder,
                                               QString title,
                                               SelectFolderControllerDelegate* delegate,
                                               LockCheck isLocked, QWidget* parent)
    : ViewController(parent),
      path_(std::move(path)),
      currentFolder_(std::move(currentFolder)),
      delegate_(delegate),
      isLocked_(std::move(isLocked)),
      list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("selectFolderController"));
    setTitle(title);
    auto* cancel = new QAction(lorvaneText("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QAction::triggered, this,
            [this] { delegate_->dismissSelectFolderController(*this); });
    move_ = new QAction(lorvaneText("Move"), this);
    move_->setObjectName(QStringLiteral("moveHereButton"));
    // This compares the two strings as they are, so both paths must be spelled the same way for
    // Move to go off.
    move_->setEnabled(path_ != currentFolder_);
    connect(move_, &QAction::triggered, this,
            [this] { delegate_->selectFolderControllerSelectFolder(*this, path_); });
    setLeftBarActions({cancel});
    setRightBarActions({move_});

    list_->setObjectName(QStringLiteral("folderList"));
    list_->setAccessibleName(lorvaneText("Folders"));
    list_->setIconSize(QSize(53, 30));
    // The lock check may be left out, and calling an empty std::function would throw, hence the
    // test before each call. A locked folder is not even read: its page has no rows, while Move
    // follows the same rule as elsewhere.
    const bool private_ = isLocked_ && isLocked_(path_);
    std::vector<std::string> names = private_ ? std::vector<std::string>() : listFolder(path_);
    // Sorting comes before the rows are made, since the list widget keeps them in the order they
    // are added.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
    for (const std::string& name : names) {
        const std::string folder = path_ + "/" + name;
        if (!isDirectory(folder)) {
            continue;
        }
        const bool locked = isLocked_ && isLocked_(folder);
        const QString text = QFile::decodeName(QByteArray::fromStdString(name));
        auto* row =
            new QListWidgetItem(images::icon(locked ? QStringLiteral("LockFolderPlaceholder")
                                                    : QStringLiteral("FolderPlaceholder")),
                                text, list_);
        // The lock shows only in the icon, so the accessible text has to say it in words.
        row->setData(Qt::AccessibleTextRole, locked ? lorvaneText("%1, locked").arg(text) : text);
        // The path is stored undecoded, so that openRow gets back the very bytes that listFolder
        // gave, even for a name that is not valid UTF-8.
        row->setData(kPathRole, QByteArray::fromStdString(folder));
        row->setSizeHint(QSize(0, 44));
    }
    connect(list_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { openRow(list_->row(item)); });
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { openRow(list_->row(item)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
}

// Opens the page of a row, which must exist because item(row) is used unchecked. The new page gets
// the same currentFolder_: with items from "/a/b", the page of "/a" has Move on and the page of
// "/a/b" has it off.
void SelectFolderController::openRow(int row) {
    const std::string folder = list_->item(row)->data(kPathRole).toByteArray().toStdString();
    const QString name = list_->item(row)->text();
    if (NavigationController* navigation = navigationController()) {
        navigation->pushViewController(
            new SelectFolderController(folder, currentFolder_, name, delegate_, isLocked_));
    }
}

}  // namespace lorvane
