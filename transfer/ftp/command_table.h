#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lorvane::ftp {

class Session;

using CommandHandler = void (*)(Session& session, const std::string& argument);

struct Command {
    std::string_view verb;
    CommandHandler handler;
    bool needsLogin;
    bool needsArgument;
};

// The commands the server understands, by verb (upper case).
class CommandTable {
  public:
    static const Command* find(std::string_view verb);
    // Every verb, in the order HELP shows them.
    static std::vector<std::string_view> verbs();
};

}  // namespace lorvane::ftp
