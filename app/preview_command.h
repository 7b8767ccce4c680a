#pragma once

#include <string>
#include <vector>

namespace lorvane {

// `lorvane preview FILE --position=F --out=PNG`: the picture the player keeps for a video
// stopped at fraction F, as a PNG (0); 1 with one line when there is no picture; 2 for bad
// arguments.
int previewCommand(const std::vector<std::string>& arguments);

}  // namespace lorvane
