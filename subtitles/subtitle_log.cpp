/*
 * Wraps a subtitle output and keeps a record beside it: the text last set is remembered, and a
 * show adds a row with that text and the picture clock's time. Calls go on to the wrapped output
 * after the lock is released, so it may take its time without holding up a reader of the rows.
 */
#include "subtitles/subtitle_log.h"

#include <fstream>

namespace lorvane {

SubtitleLog::SubtitleLog(std::shared_ptr<SubtitleRender> next,
                         std::function<int64_t()> pictureClock)
    : next_(std::move(next)), pictureClock_(std::move(pictureClock)) {}

void SubtitleLog::setText(const std::string& text) {
    {
        std::lock_guard guard(lock_);
        text_ = text;
    }
    if (next_) {
        next_->setText(text);
    }
}

void SubtitleLog::show() {
    {
        std::lock_guard guard(lock_);
        // The clock runs under lock_, which is not recursive, so it must not call back into this
        // log.
        rows_.push_back({pictureClock_(), true, text_});
    }
    if (next_) {
        next_->show();
    }
}

void SubtitleLog::hide() {
    {
        std::lock_guard guard(lock_);
        rows_.push_back({pictureClock_(), false, {}});
    }
    if (next_) {
        next_->hide();
    }
}

std::vector<SubtitleLog::Row> SubtitleLog::rows() {
    std::lock_guard guard(lock_);
    return rows_;
}

bool SubtitleLog::writeCsv(const std::string& path) {
    std::ofstream file(path);
    for (const Row& row : rows()) {
        std::string quoted = "\"";
        for (const char c : row.text) {
            // The text say "hi" is written as "say ""hi""".
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        file << row.picture << ',' << (row.shown ? "show" : "hide") << ',' << quoted << "\"\n";
    }
    return static_cast<bool>(file);
}

}  // namespace lorvane
