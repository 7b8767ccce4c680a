/*
 * Turns the files, folders and addresses a user opened into media records and hands them to the
 * player as one list. open() tidies the sources and asks for the code if one of them lies in a
 * locked folder; play() then expands folders and analyses unknown media in the background, and
 * returns to the main thread to show the player or an alert. The opener can be destroyed while a
 * prompt or that work is pending, so the callbacks hold it through a QPointer and test it before
 * use.
 */
#include "app/media_opener.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include <QCollator>
#include <QCoreApplication>
#include <QFile>
#include <QWidget>

#include "app/folder_lock_prompt.h"
#include "app/play_request.h"
#include "library/database.h"
#include "library/media_analysis.h"
#include "library/screens/alert.h"
#include "library/screens/player_presenter.h"
#include "platform/dispatch.h"

namespace lorvane {

namespace {

namespace fs = std::filesystem;

QString text(const char* english) {
    return QCoreApplication::translate("Lorvane", english);
}

// Gives each path one spelling, because later steps compare paths as plain strings. With /a as the
// working folder, "b/../c/" becomes "/a/c". Addresses are returned untouched, and the root keeps
// its slash.
std::string normalised(const std::string& source) {
    if (isAddress(source)) {
        return source;
    }
    std::error_code error;
    const fs::path absolute = fs::absolute(source, error);
    std::string path = (error ? fs::path(source) : absolute).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The entries of `folder` in the order people sort names in (numbers by value), hidden ones left
// out.
std::vector<fs::path> sortedEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    // A folder that cannot be read gives no entries, and an error midway ends the loop with the
    // entries gathered so far; nothing is thrown.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->path().filename().string().starts_with('.')) {
            entries.push_back(it->path());
        }
    }
    QCollator collator;
    // Puts "track2" before "track10".
    collator.setNumericMode(true);
    std::sort(entries.begin(), entries.end(), [&](const fs::path& a, const fs::path& b) {
        return collator.compare(QFile::decodeName(a.filename().c_str()),
                                QFile::decodeName(b.filename().c_str())) < 0;
    });
    return entries;
}

void walk(const fs::path& folder, const std::function<bool(const std::string&)>& locked,
          std::vector<std::string>& files, int depth) {
    // The lock is tested before the folder is listed, so neither its files nor anything below it
    // is collected. Depth starts at 0, which lets the walk go 32 levels below the starting folder.
    if (depth > 32 || locked(folder.string())) {
        return;
    }
    for (const fs::path& entry : sortedEntries(folder)) {
        std::error_code error;
        // is_directory follows links, so a linked folder enters this branch and is skipped inside
        // it, while a link to a regular file is added further down.
        if (fs::is_directory(entry, error)) {
            if (!fs::is_symlink(entry, error)) {  // a link back up would never end
                walk(entry, locked, files, depth + 1);
            }
        } else if (fs::is_regular_file(entry, error)) {
            files.push_back(entry.string());
        }
    }
}

}  // namespace

bool isAddress(const std::string& text) {
    const auto colon = text.find("://");
    return colon != std::string::npos && colon > 0 &&
           std::all_of(text.begin(), text.begin() + static_cast<long>(colon),
                       [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-'; });
}

MediaOpener::MediaOpener(std::shared_ptr<Database> database, std::string documents,
                         PlayerPresenter* presenter, FolderLockPrompt* lockPrompt)
    : database_(std::move(database)),
      documents_(std::move(documents)),
      presenter_(presenter),
      lockPrompt_(lockPrompt) {}

bool MediaOpener::insideLockedFolder(const std::string& path) const {
    // The added slash keeps siblings out: with Documents at /d/Documents, the path /d/Documents2/a
    // does not count as inside.
    if (!lockPrompt_ || (path != documents_ && !path.starts_with(documents_ + "/"))) {
        return false;
    }
    // Climbs one folder at a time and stops above Documents. For /d/Documents/a/b.mp3 it tests the
    // file, /d/Documents/a and /d/Documents; /d is then shorter than documents_ and ends the loop.
    for (std::string folder = path; folder.size() >= documents_.size();) {
        if (lockPrompt_->isLocked(folder)) {
            return true;
        }
        const auto slash = folder.rfind('/');
        if (slash == std::string::npos || slash == 0) {
            break;
        }
        folder.resize(slash);
    }
    return false;
}

void MediaOpener::requestCode(std::function<void()> accepted) {
    if (lockPrompt_) {
        lockPrompt_->requestPassword(window_, true, std::move(accepted));
    }
}

void MediaOpener::open(std::vector<std::string> sources) {
    for (std::string& source : sources) {
        source = normalised(source);
    }
    // One locked source makes the whole list wait for the code, including sources that are not
    // locked.
    const bool locked = std::any_of(sources.begin(), sources.end(), [this](const auto& source) {
        return !isAddress(source) && insideLockedFolder(source);
    });
    if (!locked || !lockPrompt_) {
        play(sources);
        return;
    }
    QPointer<MediaOpener> self = this;
    lockPrompt_->requestPassword(window_, true, [self, sources] {
        if (self) {
            self->play(sources);
        }
    });
}

// Called from play() on a background thread, so it is static and works only on its arguments,
// never on the opener's members.
std::vector<std::shared_ptr<MediaFile>> MediaOpener::playableRecords(
    const std::vector<std::string>& sources, Database& database,
    const std::function<bool(const std::string&)>& locked) {
    std::vector<std::string> keys;
    for (const std::string& source : sources) {
        std::error_code error;
        if (!isAddress(source) && fs::is_directory(source, error)) {
            walk(source, locked, keys, 0);
        } else {
            // Only folders are put through `locked`. A file given by name is added as it is;
            // open() is where its code is asked for.
            keys.push_back(source);
        }
    }
    std::vector<std::shared_ptr<MediaFile>> records;
    for (const std::string& key : keys) {
        const bool address = isAddress(key);
        auto record = std::make_shared<MediaFile>(database.mediaFileWithFilename(key, !address));
        std::error_code error;
        // Only a regular file is read: a pipe or a device would block the analysis. An
        // address gets as long as a stream's probe before it plays untold.
        if (address && record->mediaType == MediaTypeUnknown) {
            // The callback handed to the analysis turns true once 15 seconds have passed. The
            // steady clock keeps changes of the system time out of that.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            analyzeMediaFile(key, *record,
                             [deadline] { return std::chrono::steady_clock::now() > deadline; });
            // An address that stays unknown is not written to the store, but it is still added to
            // the records below.
            if (record->mediaType != MediaTypeUnknown) {
                database.updateMediaFile(*record);
            }
        } else if (!address && record->mediaType == MediaTypeUnknown &&
                   fs::is_regular_file(key, error)) {
            analyzeMediaFile(key, *record);
            database.updateMediaFile(*record);
        }
        if (address || record->mediaType == MediaTypeAudio || record->mediaType == MediaTypeVideo) {
            records.push_back(std::move(record));
        }
    }
    return records;
}

void MediaOpener::play(const std::vector<std::string>& sources) {
    QPointer<MediaOpener> self = this;
    // Folders given were opened on purpose (after their code, if any); locked ones found below
    // them are left out.
    auto locked = [database = database_, given = sources](const std::string& folder) {
        // Given folders are matched by string, which relies on the spelling open() produced. If
        // /d/A is opened and /d/A/B is locked, A is walked and B is skipped.
        return std::find(given.begin(), given.end(), folder) == given.end() &&
               database->isPasswordFolder(folder);
    };
    // The lambda holds its own share of the database, which therefore outlives the opener if it
    // has to. `self` is only carried through here and is tested back on the main thread.
    runInBackground([self, sources, locked, database = database_] {
        auto records = playableRecords(sources, *database, locked);
        runOnMain([self, records = std::move(records), sources] {
            if (!self) {
                return;
            }
            if (records.empty()) {
                showAlert(self->window_, text("Nothing to Play"),
                          text("No sound or video was found in what you opened."));
                return;
            }
            // The first record becomes the current one, and the full list goes along with it.
            const PlayRequest request = makePlayRequest(records.front(), records);
            self->presenter_->presentMediaPlayer(request.current, request.files, request.repeatMode,
                                                 request.randomShuffle);
            emit self->opened(static_cast<int>(records.size()));
        });
    });
}

}  // namespace lorvane
