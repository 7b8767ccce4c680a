#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lorvane {

// The option every command takes for the folder that holds Documents and Library: "--home DIR"
// or "--home=DIR" at `arguments[index]`. When it is there: sets `home`, moves `index` onto the
// folder's argument and returns true. A "--home" with nothing after it is not the option (the
// command reports it as it reports any unknown option).
bool readHomeOption(const std::vector<std::string>& arguments, std::size_t& index,
                    std::string& home);

}  // namespace lorvane
