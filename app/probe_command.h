#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace lorvane {

// `--backend`: prints which back end the player would choose for `path`, and why; the status.
using BackendProbe = std::function<int(const std::string& path, std::ostream& out)>;

// `lorvane probe FILE`: the engine's view of a source as one JSON object on `out`.
// 0 when the container opened, 1 when it did not, 2 for bad arguments.
// `lorvane probe --backend FILE`: `backend` answers.
int probeCommand(const std::vector<std::string>& arguments, std::ostream& out,
                 const BackendProbe& backend);

// The same, with the player's own choice: one line, "system: " or "engine: " and why.
int probeCommand(const std::vector<std::string>& arguments, std::ostream& out);

}  // namespace lorvane
