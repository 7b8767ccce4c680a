#pragma once

#include <string>

namespace lorvane {

// `lorvane help`: the commands, one line each.
extern const char* const kCommandUsage;

// Report a command word or a help topic that names no command; both return the status, 2.
int unknownCommand(const std::string& command);
int unknownHelpTopic(const std::string& topic);

}  // namespace lorvane
