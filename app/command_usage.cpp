/*
 * Holds the text that plain `lorvane help` prints and the two reports for a word that names no
 * command. The reports go to standard error, so they never mix with results on standard output,
 * and hand back 2 for the caller to return as its own.
 */
#include "app/command_usage.h"

#include <iostream>

namespace lorvane {

// Written by hand, apart from the table in commands.cpp that runs the commands: a command added
// there needs its line here too.
const char* const kCommandUsage =
    "usage: lorvane [--home DIR] [--screenshot PNG] [FILE...]\n"
    "       lorvane COMMAND [OPTIONS] [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  play      play files, URLs or library keys as one list\n"
    "  probe     print the engine's view of a source as JSON\n"
    "  analyze   print the library's record of each item as JSON\n"
    "  preview   write the preview picture of a movie at a place\n"
    "  serve     serve Documents over HTTP and FTP\n"
    "  streams   list, add, change or remove saved network streams\n"
    "  library   list the desktop's movies and albums\n"
    "  upnp      find media servers and browse them\n"
    "  help      this text, or 'lorvane help COMMAND' for a command's options\n"
    "\n"
    "Every option is written --NAME VALUE or --NAME=VALUE; 'lorvane COMMAND --help' lists a\n"
    "command's options.\n";

int unknownCommand(const std::string& command) {
    std::cerr << "lorvane: unknown command '" << command << "' (see 'lorvane help')" << std::endl;
    return 2;
}

int unknownHelpTopic(const std::string& topic) {
    std::cerr << "lorvane help: no command '" << topic << "' (see 'lorvane help')" << std::endl;
    return 2;
}

}  // namespace lorvane
