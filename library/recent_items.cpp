#include "library/recent_items.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace lorvane {

RecentItems::RecentItems(std::string file) : file_(std::move(file)) {
    std::ifstream in(file_);
    for (std::string line; std::getline(in, line) && items_.size() < kLimit;) {
        if (!line.empty() && std::find(items_.begin(), items_.end(), line) == items_.end()) {
            items_.push_back(line);
        }
    }
}

void RecentItems::add(const std::string& key) {
    // A key with a line break cannot be written as a line; such names are rare enough to leave.
    if (key.empty() || key.find('\n') != std::string::npos) {
        return;
    }
    items_.erase(std::remove(items_.begin(), items_.end(), key), items_.end());
    items_.insert(items_.begin(), key);
    if (items_.size() > kLimit) {
        items_.resize(kLimit);
    }
    write();
}

void RecentItems::clear() {
    items_.clear();
    write();
}

// Written beside and renamed over, so that a crash never leaves half a list.
void RecentItems::write() const {
    const std::string temporary = file_ + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const std::string& key : items_) {
            out << key << '\n';
        }
        if (!out) {
            std::remove(temporary.c_str());
            return;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, file_, error);
}

}  // namespace lorvane
