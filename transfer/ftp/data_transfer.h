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
// Data is never converted, whatever TYPE the client chose.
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

    // From `offset` to the end of the file.
    Outcome sendFile(int file, uint64_t offset);
    Outcome sendText(const std::string& text);
    // Until the client closes the data connection; what arrived stays written.
    Outcome receiveFile(int file);

    uint64_t bytes() const { return bytes_; }
    int error() const { return error_; }

  private:
    // Waits until the data socket is ready for `events`; Complete means it is.
    Outcome wait(short events);

    ControlChannel& control_;
    const int fd_;
    const std::chrono::seconds stall_;
    uint64_t bytes_ = 0;
    int error_ = 0;
    std::vector<char> buffer_;
};

}  // namespace lorvane::ftp
