#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lorvane {

// `lorvane analyze [--preview=DIR] FILE|URL...`: the library record of each item as one JSON
// object per line. 0 unless the arguments are wrong (2).
int analyzeCommand(const std::vector<std::string>& arguments, std::ostream& out);

}  // namespace lorvane
