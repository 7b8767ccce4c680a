/*
 * Each of the two window actions opens a dialog without blocking, and the dialog's answer ends in
 * a call to the opener with a list of strings: encoded file paths, or a single address. The file
 * dialog keeps its result in a field of its own, since a chosen folder bypasses the base class's
 * acceptance, and the handler reads that field. Both dialogs delete themselves on closing, so
 * nothing here keeps a pointer to them.
 */
#include "app/open_actions.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include "app/media_opener.h"

namespace lorvane {

namespace {

QString text(const char* english) {
    return QCoreApplication::translate("Lorvane", english);
}

// A file dialog where Open on a chosen folder plays the folder (a double click still goes into
// it), so files and folders are opened the same way.
class FilesOrFolderDialog : public QFileDialog {
  public:
    explicit FilesOrFolderDialog(QWidget* parent)
        : QFileDialog(parent, text("Open Files"),
                      QStandardPaths::writableLocation(QStandardPaths::HomeLocation)) {
        setObjectName(QStringLiteral("openFilesDialog"));
        setFileMode(QFileDialog::ExistingFiles);
        // Qt's own dialog: the same look and keys on every desktop, and a folder can be chosen.
        setOption(QFileDialog::DontUseNativeDialog);
        setNameFilters({text("Sound and video (*)")});
        setLabelText(QFileDialog::Accept, text("Open"));
    }

    QStringList chosen;

  protected:
    void accept() override {
        const QStringList files = selectedFiles();
        // In this file mode the base class would enter a selected folder instead of accepting it,
        // so one lone folder ends the dialog here. With /music shown, choosing /music/live is
        // accepted at once, while /music itself goes on to the base class.
        if (files.size() == 1 && QFileInfo(files.front()).isDir() &&
            QFileInfo(files.front()) != QFileInfo(directory().absolutePath())) {
            chosen = files;
            done(QDialog::Accepted);
            return;
        }
        // Taken before: the dialog announces its acceptance from within accept().
        chosen = files;
        QFileDialog::accept();
    }
};

// Keeps the order of the selection and encodes each name the way the file system expects it.
std::vector<std::string> pathsOf(const QStringList& files) {
    std::vector<std::string> paths;
    for (const QString& file : files) {
        paths.push_back(QFile::encodeName(file).toStdString());
    }
    return paths;
}

}  // namespace

OpenActions::OpenActions(QWidget* window, MediaOpener* opener)
    : QObject(window), window_(window), opener_(opener) {
    openFiles_ = new QAction(text("Open Files..."), window);
    openFiles_->setObjectName(QStringLiteral("openFilesAction"));
    openFiles_->setShortcut(QKeySequence::Open);
    openFiles_->setShortcutContext(Qt::WindowShortcut);
    connect(openFiles_, &QAction::triggered, this, &OpenActions::askForFiles);
    openLocation_ = new QAction(text("Open Location..."), window);
    openLocation_->setObjectName(QStringLiteral("openLocationAction"));
    openLocation_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    openLocation_->setShortcutContext(Qt::WindowShortcut);
    connect(openLocation_, &QAction::triggered, this, &OpenActions::askForLocation);
    // A shortcut works only once its action belongs to a widget, so both are added to the window
    // itself and need no menu.
    window->addAction(openFiles_);
    window->addAction(openLocation_);
}

void OpenActions::askForFiles() {
    auto* dialog = new FilesOrFolderDialog(window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Reading the dialog here is valid although it deletes itself: Qt defers that deletion until
    // control is back in the event loop.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (!dialog->chosen.isEmpty()) {
            opener_->open(pathsOf(dialog->chosen));
        }
    });
    dialog->open();
}

void OpenActions::askForLocation() {
    auto* dialog = new QInputDialog(window_);
    dialog->setObjectName(QStringLiteral("openLocationDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(text("Open Location"));
    dialog->setLabelText(
        text("The address of a stream or a file on the network "
             "(http, https, rtsp, rtmp, ftp...):"));
    dialog->setOkButtonText(text("Play"));
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->resize(520, dialog->sizeHint().height());
    connect(dialog, &QInputDialog::textValueSelected, this, [this](const QString& value) {
        const QString address = value.trimmed();
        const QUrl url(address);
        if (url.isLocalFile()) {
            opener_->open({QFile::encodeName(url.toLocalFile()).toStdString()});
        } else if (!address.isEmpty()) {
            opener_->open({address.toStdString()});
        }
    });
    dialog->open();
}

}  // namespace lorvane
