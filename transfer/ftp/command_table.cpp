#include "transfer/ftp/command_table.h"

#include <array>

#include "transfer/ftp/commands.h"

namespace lorvane::ftp {

namespace {

constexpr bool kLogin = true;
constexpr bool kOpen = false;
constexpr bool kArgument = true;
constexpr bool kOptional = false;

const std::array kCommands = {
    Command{"USER", userCommand, kOpen, kArgument},
    Command{"PASS", passCommand, kOpen, kOptional},
    Command{"ACCT", acctCommand, kOpen, kOptional},
    Command{"QUIT", quitCommand, kOpen, kOptional},
    Command{"NOOP", noopCommand, kOpen, kOptional},
    Command{"SYST", systCommand, kOpen, kOptional},
    Command{"AUTH", securityCommand, kOpen, kOptional},
    Command{"ADAT", securityCommand, kOpen, kOptional},
    Command{"FEAT", featCommand, kOpen, kOptional},
    Command{"OPTS", optsCommand, kOpen, kArgument},
    Command{"HELP", helpCommand, kOpen, kOptional},
    Command{"TYPE", typeCommand, kLogin, kArgument},
    Command{"MODE", modeCommand, kLogin, kArgument},
    Command{"STRU", struCommand, kLogin, kArgument},
    Command{"ALLO", alloCommand, kLogin, kOptional},
    Command{"CWD", cwdCommand, kLogin, kArgument},
    Command{"XCWD", cwdCommand, kLogin, kArgument},
    Command{"CDUP", cdupCommand, kLogin, kOptional},
    Command{"XCUP", cdupCommand, kLogin, kOptional},
    Command{"PWD", pwdCommand, kLogin, kOptional},
    Command{"XPWD", pwdCommand, kLogin, kOptional},
    Command{"PORT", portCommand, kLogin, kArgument},
    Command{"EPRT", eprtCommand, kLogin, kArgument},
    Command{"PASV", pasvCommand, kLogin, kOptional},
    Command{"EPSV", epsvCommand, kLogin, kOptional},
    Command{"SPSV", spsvCommand, kLogin, kOptional},
    Command{"ESTA", estaCommand, kLogin, kOptional},
    Command{"ESTP", estpCommand, kLogin, kOptional},
    Command{"REST", restCommand, kLogin, kArgument},
    Command{"RETR", retrCommand, kLogin, kArgument},
    Command{"STOR", storCommand, kLogin, kArgument},
    Command{"APPE", appeCommand, kLogin, kArgument},
    Command{"STOU", stouCommand, kLogin, kOptional},
    Command{"DELE", deleCommand, kLogin, kArgument},
    Command{"MKD", mkdCommand, kLogin, kArgument},
    Command{"XMKD", mkdCommand, kLogin, kArgument},
    Command{"RMD", rmdCommand, kLogin, kArgument},
    Command{"XRMD", rmdCommand, kLogin, kArgument},
    Command{"RNFR", rnfrCommand, kLogin, kArgument},
    Command{"RNTO", rntoCommand, kLogin, kArgument},
    Command{"LIST", listCommand, kLogin, kOptional},
    Command{"NLST", nlstCommand, kLogin, kOptional},
    Command{"MLST", mlstCommand, kLogin, kOptional},
    Command{"MLSD", mlsdCommand, kLogin, kOptional},
    Command{"STAT", statCommand, kLogin, kOptional},
    Command{"SIZE", sizeCommand, kLogin, kArgument},
    Command{"MDTM", mdtmCommand, kLogin, kArgument},
    Command{"ABOR", aborCommand, kLogin, kOptional},
    Command{"SITE", siteCommand, kLogin, kArgument},
};

}  // namespace

const Command* CommandTable::find(std::string_view verb) {
    for (const auto& command : kCommands) {
        if (command.verb == verb) {
            return &command;
        }
    }
    return nullptr;
}

std::vector<std::string_view> CommandTable::verbs() {
    std::vector<std::string_view> verbs;
    for (const auto& command : kCommands) {
        verbs.push_back(command.verb);
    }
    return verbs;
}

}  // namespace lorvane::ftp
