#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lorvane {

// `lorvane library movies|albums|album NAME [--music=DIR] [--videos=DIR] [--home DIR]`: the
// device library as its screens list it. `movies` and `album NAME` print "KEY<TAB>TITLE" lines,
// `albums` one album title per line. The keys are written to the home's library index, so that
// `lorvane play KEY` finds them. The folders default to the desktop's Music and Videos folders.
int libraryCommand(const std::vector<std::string>& arguments, std::ostream& out);

}  // namespace lorvane
