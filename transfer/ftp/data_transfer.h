#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <Poco/Net/StreamSocket.h>

#include "transfer/ftp/control_channel.h"

namespace lorvane::ftp {

// Copies one file or listing over an open, non-blocking data connection, waiting on the data
// socket and the control connection together so that ABOR and STAT are heard while it runs.
// In ASCII mode (TYPE A) line ends travel as CRLF, as RFC 959 has it: a file's LF goes out as
// CRLF, and a CRLF that comes in is stored as LF; in image mode (TYPE I) nothing changes.
class DataTransfer {
  public:
    enum class Outcome {
        Complete,
        Aborted,         // ABOR arrived
        ConnectionLost,  // the data connection broke before the end
        Stalled,         // nothing moved for the stall time
        LocalError,      // reading or writing the file failed; see error()
        ControlClosed,   // the client went away, or the server is stopping
    };

    DataTransfer(ControlChannel& control, Poco::Net::StreamSocket& data,
                 std::chrono::seconds stall);

    // From `offset` (in the file's bytes) to the end of the file.
    Outcome sendFile(int file, uint64_t offset, bool ascii = false);
    Outcome sendText(const std::string& text);
    // Until the client closes the data connection; what arrived stays written.
    Outcome receiveFile(int file, bool ascii = false);

    uint64_t bytes() const { return bytes_; }
    int error() const { return error_; }

  private:
    // Waits until the data socket is ready for `events`; Complete means it is.
    Outcome wait(short events);
    Outcome sendAsciiFile(int file, uint64_t offset);
    // Writes what can be read without waiting.
    Outcome drainInto(int file);
    // Writes all of `size` bytes.
    Outcome write(int file, const char* bytes, size_t size);

    ControlChannel& control_;
    const int fd_;
    const std::chrono::seconds stall_;
    uint64_t bytes_ = 0;
    int error_ = 0;
    std::vector<char> buffer_;
};

}  // namespace lorvane::ftp
