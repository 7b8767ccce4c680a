// Setting up the next data connection. The server connects only to the client's own address
// and never to a privileged port, so no client can aim it at a third host ("bounce").
#include <charconv>

#include <Poco/Net/IPAddress.h>

#include "transfer/ftp/commands.h"
#include "transfer/ftp/session.h"

namespace lorvane::ftp {

namespace {

// The lowest port the server will connect to: 1024 itself is accepted, 1023 is not.
constexpr uint16_t kLowestClientPort = 1024;

// Takes the whole text as a decimal number from 0 to `highest`. from_chars skips no spaces and
// takes no sign here, and the end test refuses trailing characters, so "12x" and an empty text
// both fail. A number above `highest` may already stand in `value` when this returns false, so use
// it only after true.
bool parseNumber(std::string_view text, unsigned& value, unsigned highest) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() &&
           value <= highest;
}

// After EPSV ALL only EPSV may set up data connections.
bool refusedAfterEpsvAll(Session& session) {
    // The reply goes out here, so a caller that gets true must return without answering again.
    if (session.state().extendedPassiveOnly) {
        session.reply(503, "Only EPSV is allowed after EPSV ALL.");
        return true;
    }
    return false;
}

// Takes `client` as the next data connection's far end when it is the control peer.
void acceptActive(Session& session, const Poco::Net::SocketAddress& client) {
    // Only the hosts are compared, because the client listens for data on another port than its
    // control port. Port bytes 4,1 give 4 * 256 + 1 = 1025 and pass; 3,255 give 1023 and are
    // refused.
    if (client.host() != session.control().peer().host() || client.port() < kLowestClientPort) {
        session.reply(500, "Illegal PORT command.");
        return;
    }
    // This only records the address. The connection is made when the data channel is opened, so
    // the 200 does not promise that the client can be reached.
    session.data().setActive(client);
    session.reply(200, "PORT command successful. Consider using PASV.");
}

// Listens on the address that the client already reached over the control connection. A Poco
// exception ends here as a 425 reply, so nullopt means the client has its answer and the caller
// just returns.
std::optional<uint16_t> listen(Session& session) {
    try {
        return session.data().listenPassive(session.control().local().host());
    } catch (const Poco::Exception&) {
        session.reply(425, "Can't open passive connection.");
        return std::nullopt;
    }
}

}  // namespace

void portCommand(Session& session, const std::string& argument) {
    if (refusedAfterEpsvAll(session)) {
        return;
    }
    unsigned numbers[6];
    size_t start = 0;
    for (int i = 0; i < 6; ++i) {
        // The first five fields end at a comma and the last takes all the rest. Five numbers fail
        // for want of a fifth comma, and seven fail because the last field "6,7" is not a number.
        const size_t end = i < 5 ? argument.find(',', start) : argument.size();
        if (end == std::string::npos ||
            !parseNumber(std::string_view(argument).substr(start, end - start), numbers[i], 255)) {
            session.reply(501, "Syntax error in PORT command.");
            return;
        }
        start = end + 1;
    }
    // PORT can carry only four address bytes, so it is refused when the control connection is not
    // IPv4.
    if (session.control().peer().family() != Poco::Net::AddressFamily::IPv4) {
        session.reply(500, "Illegal PORT command.");
        return;
    }
    const std::string host = std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
                             std::to_string(numbers[2]) + "." + std::to_string(numbers[3]);
    // Both bytes are at most 255, so the largest result is 255 * 256 + 255 = 65535 and the cast
    // loses nothing.
    const auto port = static_cast<uint16_t>(numbers[4] * 256 + numbers[5]);
    acceptActive(session, Poco::Net::SocketAddress(Poco::Net::IPAddress(host), port));
}

void eprtCommand(Session& session, const std::string& argument) {
    if (refusedAfterEpsvAll(session)) {
        return;
    }
    // |protocol|address|port| with any printable delimiter.
    std::vector<std::string_view> fields;
    const std::string_view text(argument);
    if (text.size() >= 2 && text.back() == text.front()) {
        size_t start = 1;
        for (size_t end; (end = text.find(text.front(), start)) != std::string_view::npos;) {
            fields.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    unsigned protocol = 0;
    unsigned port = 0;
    Poco::Net::IPAddress address;
    // The count must be tested first, since the later tests index the fields. The limit of 65535
    // keeps the cast of the port exact.
    if (fields.size() != 3 || !parseNumber(fields[0], protocol, 255) ||
        !parseNumber(fields[2], port, 65535) ||
        !Poco::Net::IPAddress::tryParse(std::string(fields[1]), address)) {
        session.reply(501, "Syntax error in EPRT command.");
        return;
    }
    const bool ipv4 = session.control().peer().family() == Poco::Net::AddressFamily::IPv4;
    // The protocol must be that of the control connection, 1 for IPv4 or 2 for IPv6; the 522 reply
    // names the one to use.
    if (protocol != (ipv4 ? 1u : 2u)) {
        session.reply(522, ipv4 ? "Network protocol not supported, use (1)"
                                : "Network protocol not supported, use (2)");
        return;
    }
    acceptActive(session, Poco::Net::SocketAddress(address, static_cast<uint16_t>(port)));
}

void pasvCommand(Session& session, const std::string&) {
    if (refusedAfterEpsvAll(session)) {
        return;
    }
    const auto& local = session.control().local();
    // The 227 reply has room for four address bytes only, so this is settled before a port is
    // opened.
    if (local.family() != Poco::Net::AddressFamily::IPv4) {
        session.reply(425, "PASV needs IPv4; use EPSV.");
        return;
    }
    const auto port = listen(session);
    if (!port) {
        return;
    }
    std::string host = local.host().toString();
    std::replace(host.begin(), host.end(), '.', ',');
    session.reply(227, "Entering Passive Mode (" + host + "," + std::to_string(*port / 256) + "," +
                           std::to_string(*port % 256) + ").");
}

void epsvCommand(Session& session, const std::string& argument) {
    std::string upper = argument;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Compared in upper case, so "all" works too. No listener is opened here; the client sends
    // another EPSV to get a port.
    if (upper == "ALL") {
        session.state().extendedPassiveOnly = true;
        session.reply(200, "EPSV ALL ok.");
        return;
    }
    const bool ipv4 = session.control().local().family() == Poco::Net::AddressFamily::IPv4;
    unsigned protocol = 0;
    // Without an argument the family of the control connection is used, and both protocol tests
    // are passed over.
    if (!argument.empty() && !parseNumber(argument, protocol, 255)) {
        session.reply(501, "Syntax error in EPSV command.");
        return;
    }
    if (!argument.empty() && protocol != (ipv4 ? 1u : 2u)) {
        session.reply(522, ipv4 ? "Network protocol not supported, use (1)"
                                : "Network protocol not supported, use (2)");
        return;
    }
    if (const auto port = listen(session)) {
        // The protocol and address fields stay empty: the client connects to the host it already
        // uses for control.
        session.reply(229, "Entering Extended Passive Mode (|||" + std::to_string(*port) + "|)");
    }
}

void spsvCommand(Session& session, const std::string&) {
    if (refusedAfterEpsvAll(session)) {
        return;
    }
    if (const auto port = listen(session)) {
        // The reply holds the port alone, with no address, so the command works for either address
        // family.
        session.reply(227, std::to_string(*port));
    }
}

void estaCommand(Session& session, const std::string&) {
    const auto& remote = session.data().lastRemote();
    // Port 0 marks an address that was never filled in: DataChannel::open sets both ends once a
    // connection is made, and they stay after the transfer ends.
    if (remote.port() == 0) {
        session.reply(503, "No data connection yet.");
        return;
    }
    session.reply(225, "Connected from (|||" + std::to_string(remote.port()) + "|)");
}

void estpCommand(Session& session, const std::string&) {
    const auto& local = session.data().lastLocal();
    if (local.port() == 0) {
        session.reply(503, "No data connection yet.");
        return;
    }
    session.reply(225, "Connected to (|||" + std::to_string(local.port()) + "|)");
}

}  // namespace lorvane::ftp
