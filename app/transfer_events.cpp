#include "app/transfer_events.h"

#include <filesystem>

#include "library/database.h"

namespace lorvane {

TransferEvents::TransferEvents(std::ostream* out, std::shared_ptr<Database> database)
    : out_(out), database_(std::move(database)) {}

void TransferEvents::print(const std::string& line) {
    if (out_) {
        std::lock_guard guard(lock_);
        *out_ << line << std::endl;
    }
}

void TransferEvents::deleted(const std::string& path) {
    print("delete\t" + path);
    if (database_) {
        database_->removeDirectory(path);  // the path itself and everything below it
    }
}

void TransferEvents::moved(const std::string& path, const std::string& toPath) {
    print("move\t" + path + "\t" + toPath);
    if (database_) {
        std::error_code error;
        if (std::filesystem::is_directory(toPath, error)) {
            database_->moveDirectory(path, toPath);
        } else {
            database_->moveItem(path, toPath);
        }
    }
}

void TransferEvents::uploaded(const std::string& path) {
    print("upload\t" + path);
    std::error_code error;
    if (database_ && !std::filesystem::is_directory(path, error)) {
        // The lookup compares the stored fingerprint with the new content and starts a fresh
        // record when they differ.
        database_->mediaFileWithFilename(path, true);
    }
}

}  // namespace lorvane
