#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <Poco/Net/StreamSocket.h>

namespace lorvane::test {

// One reply: its code (0 when the server closed the connection instead) and its lines,
// joined by "\n".
struct FtpReply {
    int code = 0;
    std::string text;
};

// A bare FTP control connection to 127.0.0.1, for exact command lines and replies. Every
// read waits at most a minute.
class FtpControlClient {
  public:
    explicit FtpControlClient(uint16_t port);
    // To `host` ("127.0.0.1", "::1"), from the local address `from` when given (any 127.x.y.z
    // is this host).
    FtpControlClient(const std::string& host, uint16_t port, const std::string& from = {});

    FtpReply read();
    // Sends `line` and CRLF, then reads the reply.
    FtpReply command(std::string_view line);
    void sendRaw(std::string_view bytes);
    // One byte as TCP urgent data, as clients send the Telnet synch before ABOR.
    void sendUrgent(char byte);
    // Greeting, USER anonymous, PASS; the last reply.
    FtpReply login();
    // EPSV, then the data connection to the port it names.
    Poco::Net::StreamSocket passiveData();
    // True when the server ends the connection (rather than sending more) within the time-out.
    bool closedByServer();

    static std::string readAll(Poco::Net::StreamSocket& data);

  private:
    // One line without its CRLF; empty with `closed` set when the server closed.
    std::string line(bool& closed);

    std::string host_ = "127.0.0.1";
    Poco::Net::StreamSocket socket_;
    std::string buffer_;
};

}  // namespace lorvane::test
