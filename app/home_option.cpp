/*
 * Recognises the home folder option in both spellings and leaves the index on the last argument
 * used, so a caller's loop can step on.
 */
#include "app/home_option.h"

namespace lorvane {

bool readHomeOption(const std::vector<std::string>& arguments, std::size_t& index,
                    std::string& home) {
    const std::string& argument = arguments[index];
    if (argument == "--home" && index + 1 < arguments.size()) {
        home = arguments[++index];
        return true;
    }
    if (argument.rfind("--home=", 0) == 0) {
        // Seven is the length of "--home=", so "--home=/tmp" gives "/tmp".
        home = argument.substr(7);
        return true;
    }
    return false;
}

}  // namespace lorvane
