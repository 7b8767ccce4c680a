/*
 * Loads quoted pairs line by line into a map and answers lookups from it; if the file cannot be
 * opened the table stays empty and each lookup returns its key.
 */
#include "transfer/message_table.h"

#include <fstream>
#include <regex>

namespace lorvane {

MessageTable MessageTable::load(const std::string& resourceDirectory) {
    MessageTable table;
    std::ifstream file(resourceDirectory + "/Localizable.strings");
    // An entry must fit on one line up to its semicolon, and neither text can contain a double
    // quote. Other lines are skipped.
    const std::regex entry(R"re(^\s*"([^"]*)"\s*=\s*"([^"]*)"\s*;)re");
    std::string line;
    while (std::getline(file, line)) {
        std::smatch match;
        if (std::regex_search(line, match, entry)) {
            // When a key is repeated, its last line wins.
            table.entries_[match[1]] = match[2];
        }
    }
    return table;
}

std::string MessageTable::text(const std::string& key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? key : found->second;
}

}  // namespace lorvane
