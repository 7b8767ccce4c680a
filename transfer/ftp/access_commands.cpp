// Logging in and the settings of a session that move no data.
#include <algorithm>

#include "transfer/ftp/command_table.h"
#include "transfer/ftp/commands.h"
#include "transfer/ftp/session.h"

namespace lorvane::ftp {

namespace {

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The words of an argument, upper-cased, runs of spaces counting as one.
std::vector<std::string> words(const std::string& argument) {
    std::vector<std::string> result;
    size_t start = 0;
    while ((start = argument.find_first_not_of(' ', start)) != std::string::npos) {
        const size_t end = std::min(argument.find(' ', start), argument.size());
        result.push_back(upper(argument.substr(start, end - start)));
        start = end;
    }
    return result;
}

}  // namespace

void userCommand(Session& session, const std::string& argument) {
    auto& state = session.state();
    state.loggedIn = false;
    const std::string name = upper(argument);
    state.userGiven = name == "ANONYMOUS" || name == "FTP";
    if (!state.userGiven) {
        session.reply(530, "This server serves anonymous users only.");
        return;
    }
    session.reply(331, "Please specify the password.");
}

void passCommand(Session& session, const std::string&) {
    auto& state = session.state();
    if (state.loggedIn) {
        session.reply(230, "Already logged in.");
        return;
    }
    if (!state.userGiven) {
        session.reply(503, "Login with USER first.");
        return;
    }
    state.loggedIn = true;
    session.log(kLogInfo, "Anonymous login from " + session.control().peer().host().toString());
    session.reply(230, "Login successful.");
}

void acctCommand(Session& session, const std::string&) {
    session.reply(202, "ACCT command not needed.");
}

void quitCommand(Session& session, const std::string&) {
    session.reply(221, "Goodbye.");
    session.state().quitting = true;
}

void noopCommand(Session& session, const std::string&) {
    session.reply(200, "NOOP ok.");
}

void systCommand(Session& session, const std::string&) {
    session.reply(215, "UNIX Type: L8");
}

void securityCommand(Session& session, const std::string&) {
    session.reply(504, "This security scheme is not implemented");
}

void typeCommand(Session& session, const std::string& argument) {
    const auto type = words(argument);
    if (type == std::vector<std::string>{"A"} || type == std::vector<std::string>{"A", "N"}) {
        session.state().binary = false;
        session.reply(200, "Switching to ASCII mode.");
    } else if (type == std::vector<std::string>{"I"} ||
               type == std::vector<std::string>{"L", "8"}) {
        session.state().binary = true;
        session.reply(200, "Switching to Binary mode.");
    } else if (!type.empty() && (type[0] == "A" || type[0] == "E" || type[0] == "L")) {
        session.reply(504, "Command not implemented for that parameter.");
    } else {
        session.reply(501, "Unrecognised TYPE command.");
    }
}

void modeCommand(Session& session, const std::string& argument) {
    const std::string mode = upper(argument);
    if (mode == "S") {
        session.reply(200, "Mode set to S.");
    } else if (mode == "B" || mode == "C") {
        session.reply(504, "Bad MODE command.");
    } else {
        session.reply(501, "Unrecognised MODE command.");
    }
}

void struCommand(Session& session, const std::string& argument) {
    const std::string structure = upper(argument);
    if (structure == "F") {
        session.reply(200, "Structure set to F.");
    } else if (structure == "R" || structure == "P") {
        session.reply(504, "Bad STRU command.");
    } else {
        session.reply(501, "Unrecognised STRU command.");
    }
}

void alloCommand(Session& session, const std::string&) {
    session.reply(202, "ALLO command ignored.");
}

void featCommand(Session& session, const std::string&) {
    session.send("211-Features:\r\n");
    const std::vector<std::string> features = {
        "EPRT", "IDLE",        "MDTM",
        "SIZE", "REST STREAM", "MLST " + ListingFormatter::factsFeature(session.state().facts),
        "MLSD", "UTF8",        "ESTA",
        "PASV", "EPSV",        "SPSV",
        "ESTP"};
    for (const auto& feature : features) {
        session.send(" " + feature + "\r\n");
    }
    session.reply(211, "End");
}

void optsCommand(Session& session, const std::string& argument) {
    const size_t space = argument.find(' ');
    const std::string option = upper(argument.substr(0, space));
    const std::string value = space == std::string::npos ? "" : argument.substr(space + 1);
    if (option == "UTF8") {
        const std::string state = upper(value);
        if (state.empty() || state == "ON" || state == "OFF") {
            session.reply(200, "Always in UTF8 mode.");  // names are passed on as bytes
        } else {
            session.reply(501, "Bad UTF8 option.");
        }
        return;
    }
    if (option == "MLST") {
        MlstFacts facts{false, false, false, false, false};
        size_t start = 0;
        while (start < value.size()) {
            const size_t end = std::min(value.find(';', start), value.size());
            const std::string fact = upper(value.substr(start, end - start));
            facts.type |= fact == "TYPE";
            facts.size |= fact == "SIZE";
            facts.modify |= fact == "MODIFY";
            facts.perm |= fact == "PERM";
            facts.unique |= fact == "UNIQUE";
            start = end + 1;
        }
        session.state().facts = facts;
        std::string chosen;
        for (const auto& [name, on] : {std::pair{"type", facts.type},
                                       {"size", facts.size},
                                       {"modify", facts.modify},
                                       {"perm", facts.perm},
                                       {"unique", facts.unique}}) {
            if (on) {
                chosen += std::string(name) + ";";
            }
        }
        session.reply(200, "MLST OPTS " + chosen);
        return;
    }
    session.reply(501, "Option not understood.");
}

void helpCommand(Session& session, const std::string& argument) {
    if (upper(argument) == "SITE") {
        siteCommand(session, "HELP");
        return;
    }
    if (!argument.empty()) {
        if (CommandTable::find(upper(argument))) {
            session.reply(214, upper(argument) + " is understood.");
        } else {
            session.reply(502, "Unknown command " + upper(argument) + ".");
        }
        return;
    }
    session.send("214-The following commands are recognized.\r\n");
    std::string row;
    for (const auto verb : CommandTable::verbs()) {
        row += " " + std::string(verb);
        if (row.size() > 60) {
            session.send(row + "\r\n");
            row.clear();
        }
    }
    if (!row.empty()) {
        session.send(row + "\r\n");
    }
    session.reply(214, "Help OK.");
}

void aborCommand(Session& session, const std::string&) {
    session.data().reset();
    session.reply(225, "No transfer to abort.");
}

}  // namespace lorvane::ftp
