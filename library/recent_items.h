#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lorvane {

// The items played last, newest first, at most kLimit: paths, addresses and library keys as the
// database keys them. Kept in a small text file of the library (one key a line), so that the list
// survives the application; written at every change. Main thread.
class RecentItems {
  public:
    static constexpr std::size_t kLimit = 20;

    // `file` may not exist yet; its folder must.
    explicit RecentItems(std::string file);

    // `key` moves to the front (added when new); the oldest beyond the limit goes.
    void add(const std::string& key);
    void clear();
    const std::vector<std::string>& items() const { return items_; }

  private:
    void write() const;

    const std::string file_;
    std::vector<std::string> items_;
};

}  // namespace lorvane
