#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lorvane {

// `lorvane probe FILE`: the engine's view of a source as one JSON object on `out`.
// 0 when the container opened, 1 when it did not, 2 for bad arguments.
// `lorvane probe --backend FILE`: one line, "system: " or "engine: " and why.
int probeCommand(const std::vector<std::string>& arguments, std::ostream& out);

}  // namespace lorvane
