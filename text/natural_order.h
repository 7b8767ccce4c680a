#pragma once

#include <string>
#include <string_view>

namespace lorvane {

// Orders names as people read them, in every list of names: numbers by their value ("Episode 2"
// before "Episode 10"), letters by the rules of the user's locale (LC_ALL, LC_COLLATE or LANG),
// which put accented letters beside their plain ones ("école" among the e). Names the collation
// cannot tell apart are ordered by their bytes, so that the order is total. Any thread.
int compareNaturally(std::string_view a, std::string_view b);

inline bool naturalLess(std::string_view a, std::string_view b) {
    return compareNaturally(a, b) < 0;
}

// A key whose bytes compare as compareNaturally compares the names, up to names the collation
// cannot tell apart (compare their bytes next). Making a key once per name is far cheaper than
// comparing names each time a sort does, for a folder of thousands.
std::string naturalSortKey(std::string_view name);

}  // namespace lorvane
