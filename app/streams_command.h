#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lorvane {

// `lorvane streams list|add TITLE URL|change OLD NEW URL|remove TITLE [--home DIR]`: the saved
// streams, through the same store the Streams screen uses. `list` prints "TITLE<TAB>URL" lines.
// A failed save prints the screen's alert text on standard error and returns 1; bad arguments
// return 2.
int streamsCommand(const std::vector<std::string>& arguments, std::ostream& out);

}  // namespace lorvane
