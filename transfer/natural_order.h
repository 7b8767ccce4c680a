#pragma once

#include <string>
#include <string_view>

namespace lorvane {

// Whether the UTF-8 name `a` comes before `b` in the order people sort names: digits as
// numbers ("clip 2" before "clip 10"), letters by the root locale's collation (case and
// accents second). Names that collate equal fall back to their bytes, so that the order is
// total and the same on every run. Thread-safe.
bool namesInOrder(std::string_view a, std::string_view b);

// The same order as bytes: keys compare (as strings) as namesInOrder compares their names, up
// to names that collate equal. Making a key once per name is far cheaper than comparing
// names each time a sort does, for a folder of thousands.
std::string nameSortKey(std::string_view name);

}  // namespace lorvane
