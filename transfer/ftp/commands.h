/*
 * Declares the functions that carry out the client's commands, with the signature of
 * CommandHandler so that a table of verbs can point at them. A handler gets the session and the
 * command's argument and returns nothing, so success and failure alike show in its reply. What
 * must last from one command to the next is kept in the session: the set-up commands, for
 * instance, prepare its data channel, and opening the next data connection uses that preparation
 * up.
 */
#pragma once

#include <string>

namespace lorvane::ftp {

// A forward declaration is enough here because the handlers take the session by reference; code
// that touches its members includes session.h.
class Session;

// The command handlers, by group. Each replies to the client itself.

// Access and session settings: access_commands.cpp
void userCommand(Session& session, const std::string& argument);
void passCommand(Session& session, const std::string& argument);
void acctCommand(Session& session, const std::string& argument);
void quitCommand(Session& session, const std::string& argument);
void noopCommand(Session& session, const std::string& argument);
void systCommand(Session& session, const std::string& argument);
void securityCommand(Session& session, const std::string& argument);  // AUTH, ADAT
void typeCommand(Session& session, const std::string& argument);
void modeCommand(Session& session, const std::string& argument);
void struCommand(Session& session, const std::string& argument);
void alloCommand(Session& session, const std::string& argument);
void featCommand(Session& session, const std::string& argument);
void optsCommand(Session& session, const std::string& argument);
void helpCommand(Session& session, const std::string& argument);
// An ABOR that arrives while the session waits on a data connection is taken out of turn by
// ControlChannel::waitFor and ends that wait, so nextLine does not return it afterwards.
void aborCommand(Session& session, const std::string& argument);

// Working directory: navigation_commands.cpp
void cwdCommand(Session& session, const std::string& argument);
void cdupCommand(Session& session, const std::string& argument);
void pwdCommand(Session& session, const std::string& argument);

// Data connection set-up: connection_commands.cpp
void portCommand(Session& session, const std::string& argument);
void eprtCommand(Session& session, const std::string& argument);
void pasvCommand(Session& session, const std::string& argument);
// With the argument ALL this sets up nothing but switches the session over: PORT, EPRT, PASV and
// SPSV then answer 503.
void epsvCommand(Session& session, const std::string& argument);
void spsvCommand(Session& session, const std::string& argument);
void estaCommand(Session& session, const std::string& argument);
void estpCommand(Session& session, const std::string& argument);

// Files moving over the data connection: transfer_commands.cpp
void restCommand(Session& session, const std::string& argument);
void retrCommand(Session& session, const std::string& argument);
void storCommand(Session& session, const std::string& argument);
void appeCommand(Session& session, const std::string& argument);
void stouCommand(Session& session, const std::string& argument);

// Items on the disk: file_commands.cpp
void deleCommand(Session& session, const std::string& argument);
void mkdCommand(Session& session, const std::string& argument);
void rmdCommand(Session& session, const std::string& argument);
void rnfrCommand(Session& session, const std::string& argument);
void rntoCommand(Session& session, const std::string& argument);
void sizeCommand(Session& session, const std::string& argument);
void mdtmCommand(Session& session, const std::string& argument);

// Listings and status: listing_commands.cpp
void listCommand(Session& session, const std::string& argument);
void nlstCommand(Session& session, const std::string& argument);
void mlstCommand(Session& session, const std::string& argument);
void mlsdCommand(Session& session, const std::string& argument);
// A STAT that arrives during a wait on a data connection is answered by the control channel with
// 213 and is not seen here.
void statCommand(Session& session, const std::string& argument);

// SITE and its sub-commands: site_commands.cpp
void siteCommand(Session& session, const std::string& argument);

// A path as 257 replies quote it: in double quotes, quotes inside doubled.
std::string quotedPath(const std::string& path);

}  // namespace lorvane::ftp
