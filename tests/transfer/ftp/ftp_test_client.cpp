/*
 * Speaks FTP over a blocking control socket, with replies matched to commands purely by their
 * order. Received bytes collect in one buffer, from which lines are cut and then joined into
 * replies. A caller must therefore read the greeting before its first command, and read once more
 * for the reply that ends a transfer.
 */
#include "transfer/ftp/ftp_test_client.h"

#include <Poco/Net/NetException.h>
#include <Poco/Timespan.h>

namespace lorvane::test {

namespace {

const Poco::Timespan kPatience(60, 0);

}  // namespace

FtpControlClient::FtpControlClient(uint16_t port)
    : socket_(Poco::Net::SocketAddress("127.0.0.1", port)) {
    socket_.setReceiveTimeout(kPatience);
}

// Giving the socket just an address family leaves it unconnected, so it can be bound to `from`
// before connecting.
FtpControlClient::FtpControlClient(const std::string& host, uint16_t port, const std::string& from)
    : host_(host), socket_(Poco::Net::SocketAddress(host, port).family()) {
    if (!from.empty()) {
        socket_.impl()->bind(Poco::Net::SocketAddress(from, 0), false);
    }
    socket_.connect(Poco::Net::SocketAddress(host, port), kPatience);
    socket_.setReceiveTimeout(kPatience);
}

std::string FtpControlClient::line(bool& closed) {
    closed = false;
    while (true) {
        const auto end = buffer_.find("\r\n");
        if (end != std::string::npos) {
            std::string text = buffer_.substr(0, end);
            // Bytes after the CRLF stay for the next call, since one receive can bring several
            // replies.
            buffer_.erase(0, end + 2);
            return text;
        }
        char chunk[4096];
        int got = 0;
        try {
            got = socket_.receiveBytes(chunk, sizeof chunk);
        } catch (const Poco::Net::NetException&) {
            got = 0;  // reset by the server
        }
        if (got <= 0) {
            closed = true;
            return {};
        }
        buffer_.append(chunk, static_cast<size_t>(got));
    }
}

FtpReply FtpControlClient::read() {
    bool closed = false;
    std::string first = line(closed);
    if (closed || first.size() < 3) {
        return {};
    }
    FtpReply reply{std::stoi(first.substr(0, 3)), first};
    if (first.size() > 3 && first[3] == '-') {
        // A reply opening with "211-" runs until a line that starts with "211 "; lines between may
        // start with anything else. If the connection closes first, the lines gathered are dropped
        // and the code is 0.
        const std::string last = first.substr(0, 3) + " ";
        while (true) {
            const std::string next = line(closed);
            if (closed) {
                return {};
            }
            reply.text += "\n" + next;
            if (next.compare(0, 4, last) == 0) {
                break;
            }
        }
    }
    return reply;
}

FtpReply FtpControlClient::command(std::string_view line) {
    sendRaw(std::string(line) + "\r\n");
    return read();
}

void FtpControlClient::sendRaw(std::string_view bytes) {
    socket_.sendBytes(bytes.data(), static_cast<int>(bytes.size()));
}

void FtpControlClient::sendUrgent(char byte) {
    socket_.sendUrgent(static_cast<unsigned char>(byte));
}

FtpReply FtpControlClient::login() {
    read();
    command("USER anonymous");
    return command("PASS guest@");
}

Poco::Net::StreamSocket FtpControlClient::passiveData() {
    const FtpReply reply = command("EPSV");
    const auto open = reply.text.find("(|||");
    // For "(|||6446|)" this skips four characters and stoi stops at the next bar, giving 6446. The
    // reply names no address, hence host_ below.
    const int port = reply.code == 229 ? std::stoi(reply.text.substr(open + 4)) : 0;
    Poco::Net::StreamSocket data(Poco::Net::SocketAddress(host_, port));
    data.setReceiveTimeout(kPatience);
    return data;
}

bool FtpControlClient::closedByServer() {
    bool closed = false;
    // A line already buffered counts as "not closed" and is used up by this call.
    line(closed);
    return closed;
}

std::string FtpControlClient::readAll(Poco::Net::StreamSocket& data) {
    std::string all;
    char chunk[65536];
    while (true) {
        const int got = data.receiveBytes(chunk, sizeof chunk);
        // The server marks the end of the data by closing the connection; a reset or time-out
        // throws here.
        if (got <= 0) {
            return all;
        }
        all.append(chunk, static_cast<size_t>(got));
    }
}

}  // namespace lorvane::test
