#pragma once

#include <string>
#include <vector>

namespace lorvane {

// `lorvane [--home DIR] [--screenshot=PNG] [FILE...]`: the application (with --screenshot, a
// picture of the window as it first shows). Files are opened as if handed over by
// another application; when an instance for the same home runs already, they go to it and this
// one exits at once.
int applicationCommand(const std::vector<std::string>& arguments);

}  // namespace lorvane
