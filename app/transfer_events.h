#pragma once

#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "transfer/ftp/ftp_server.h"

namespace lorvane {

class Database;

// What clients of the transfer servers changed, from the servers' threads: written as one
// flushed line per change when there is an output ("delete\tPATH", "move\tOLD\tNEW",
// "upload\tPATH"), and applied to the media database when there is one, so that its records
// follow the files.
class TransferEvents : public FTPServerDelegate {
  public:
    TransferEvents(std::ostream* out, std::shared_ptr<Database> database);

    // A file or a folder with everything in it is gone: so are its records.
    void deleted(const std::string& path);
    // Records move along, a folder's with everything below it.
    void moved(const std::string& path, const std::string& toPath);
    // A file was written (or, over HTTP, a folder made): a record kept for an earlier file of
    // that name is replaced.
    void uploaded(const std::string& path);

    void ftpServerDeleteItemAtPath(FTPServer&, const std::string& path) override { deleted(path); }
    void ftpServerMoveItemAtPath(FTPServer&, const std::string& path,
                                 const std::string& toPath) override {
        moved(path, toPath);
    }
    void ftpServerUpdateItemAtPath(FTPServer&, const std::string& path) override { uploaded(path); }

  private:
    void print(const std::string& line);

    std::mutex lock_;  // one line at a time on out_
    std::ostream* const out_;
    const std::shared_ptr<Database> database_;  // its own queue serialises its work
};

}  // namespace lorvane
