#include "app/window_drops.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "app/media_opener.h"
#include "library/file_operations.h"
#include "library/screens/player_presenter.h"
#include "platform/dispatch.h"
#include "platform/progress_overlay.h"

namespace lorvane {

namespace {

namespace fs = std::filesystem;

bool isSubtitleFile(const std::string& path) {
    std::string extension = nameExtension(lastComponent(path));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return extension == "srt" || extension == "ass" || extension == "ssa" || extension == "vtt" ||
           extension == "sub";
}

// The parts of a drop: local files by path, the rest as addresses.
void split(const QMimeData& data, std::vector<std::string>& paths,
           std::vector<std::string>& addresses) {
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) {
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
        } else if (url.isValid() && !url.scheme().isEmpty()) {
            addresses.push_back(url.toString().toStdString());
        }
    }
    // A browser's link dragged as text, or a list of file URLs that came only as text.
    if (paths.empty() && addresses.empty() && data.hasText()) {
        for (const QString& line : data.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QUrl url(line.trimmed());
            if (url.isLocalFile()) {
                paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
            } else if (isAddress(line.trimmed().toStdString())) {
                addresses.push_back(line.trimmed().toStdString());
            }
        }
    }
}

}  // namespace

WindowDrops::WindowDrops(QWidget* window, Targets targets)
    : QObject(window), window_(window), targets_(std::move(targets)) {
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool WindowDrops::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::WindowActivate:
            if (pending_) {
                // After the activation has been handled: focus lands where it was first.
                runOnMain([self = QPointer(this)] {
                    if (self && self->pending_) {
                        std::exchange(self->pending_, nullptr)();
                    }
                });
            }
            return QObject::eventFilter(watched, event);
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            std::vector<std::string> paths, addresses;
            split(*drag->mimeData(), paths, addresses);
            if (paths.empty() && addresses.empty()) {
                drag->ignore();
            } else {
                offered_ = {paths, addresses};
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            std::vector<std::string> paths, addresses;
            split(*drop->mimeData(), paths, addresses);
            // Some sources no longer hand their data over once the button is let go: what
            // they offered while the drag moved is what they drop.
            if (paths.empty() && addresses.empty()) {
                std::tie(paths, addresses) = offered_;
            }
            offered_ = {};
            if (paths.empty() && addresses.empty()) {
                drop->ignore();
                return true;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // After the drag source has its answer: a password screen or a dialog must not
            // open inside the drag.
            QPointer<WindowDrops> self = this;
            runOnMain([self, paths, addresses] {
                if (self) {
                    self->dropped(paths, addresses);
                }
            });
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}

void WindowDrops::dropped(const std::vector<std::string>& paths,
                          const std::vector<std::string>& addresses) {
    const bool playing = targets_.presenter && targets_.presenter->isPresentingMediaPlayer();
    if (playing && addresses.empty() && paths.size() == 1 && isSubtitleFile(paths.front()) &&
        targets_.addSubtitle && targets_.addSubtitle(paths.front())) {
        return;
    }
    const std::string folder =
        !playing && targets_.shownFolder ? targets_.shownFolder() : std::string();
    if (folder.empty() || paths.empty()) {
        std::vector<std::string> all = paths;
        all.insert(all.end(), addresses.begin(), addresses.end());
        targets_.opener->open(std::move(all));
        return;
    }
    const bool fromLocked = std::any_of(paths.begin(), paths.end(), [this](const auto& path) {
        return targets_.opener->insideLockedFolder(path);
    });
    if (!fromLocked) {
        copy(paths, folder);
        return;
    }
    // The code of the folder an item is taken from, as for a move out of it. It is typed here:
    // the screen that asks for it comes once the window has the keyboard back from the program
    // the drag came from (or the user clicks it), so that the digits reach its field.
    QPointer<WindowDrops> self = this;
    whenActive([self, paths, folder] {
        if (self) {
            self->targets_.opener->requestCode([self, paths, folder] {
                if (self) {
                    self->copy(paths, folder);
                }
            });
        }
    });
}

void WindowDrops::whenActive(std::function<void()> action) {
    if (window_->isActiveWindow()) {
        action();
        return;
    }
    pending_ = std::move(action);
    window_->activateWindow();
}

void WindowDrops::copy(std::vector<std::string> paths, std::string folder) {
    // Not into itself, nor onto itself.
    std::erase_if(paths, [&](const std::string& path) {
        return folder == path || folder.starts_with(path + "/");
    });
    if (paths.empty()) {
        return;
    }
    if (!progress_) {
        progress_ = new ProgressOverlay(window_);
    }
    progress_->showWithText(QCoreApplication::translate("Lorvane", "Copying..."));
    QPointer<WindowDrops> self = this;
    runInBackground([self, paths = std::move(paths), folder = std::move(folder)] {
        const auto made = copyInto(paths, folder);
        runOnMain([self, count = static_cast<int>(made.size())] {
            if (self) {
                if (self->progress_) {
                    self->progress_->hideOverlay();
                }
                emit self->copied(count);
            }
        });
    });
}

std::string WindowDrops::freeName(const std::string& folder, const std::string& name) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(folder + "/" + name, error))) {
        return name;
    }
    const std::string base = nameWithoutExtension(name);
    const std::string extension = nameExtension(name);
    for (int number = 2;; ++number) {
        const std::string candidate =
            base + " " + std::to_string(number) + (extension.empty() ? "" : "." + extension);
        if (!fs::exists(fs::symlink_status(folder + "/" + candidate, error))) {
            return candidate;
        }
    }
}

std::vector<std::string> WindowDrops::copyInto(const std::vector<std::string>& items,
                                               const std::string& folder) {
    std::vector<std::string> made;
    for (const std::string& item : items) {
        const std::string target = folder + "/" + freeName(folder, lastComponent(item));
        std::error_code error;
        fs::copy(item, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
                 error);
        if (!error) {
            made.push_back(target);
        }
    }
    return made;
}

}  // namespace lorvane
