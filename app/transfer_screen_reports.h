/*
 * Passes the deletes, moves and uploads reported by the two file manager controllers to one
 * TransferEvents object, which updates the database records. Both sets of overrides end in the
 * same three calls, so a change has the same effect over HTTP as over FTP.
 */
#pragma once

#include <memory>
#include <string>

#include "app/transfer_events.h"
#include "transfer/screens/ftp_file_manager_controller.h"
#include "transfer/screens/http_file_manager_controller.h"

namespace lorvane {

class Database;

// What computers changed through the "HTTP Server" and "FTP Server" screens, applied to the
// media database as `lorvane serve` applies it, so that records (and resume points) follow
// deleted, moved and uploaded files.
class TransferScreenReports : public HTTPFileManagerControllerDelegate,
                              public FTPFileManagerControllerDelegate {
  public:
    // The null output makes TransferEvents skip its printed lines and leaves only the database
    // work.
    explicit TransferScreenReports(std::shared_ptr<Database> database)
        : events_(nullptr, std::move(database)) {}

    void httpFileManagerControllerDeleteItemAtPath(HTTPFileManagerController&,
                                                   const std::string& path) override {
        events_.deleted(path);
    }
    // The move must already be done on disk: moved() looks at `toPath` to choose between moving a
    // folder's records and moving a single one.
    void httpFileManagerControllerMoveItemAtPath(HTTPFileManagerController&,
                                                 const std::string& path,
                                                 const std::string& toPath) override {
        events_.moved(path, toPath);
    }
    // The path may also be a folder just made; uploaded() then leaves the database alone.
    void httpFileManagerControllerUploadFileAtPath(HTTPFileManagerController&,
                                                   const std::string& path) override {
        events_.uploaded(path);
    }
    void ftpFileManagerControllerDeleteItemAtPath(FTPFileManagerController&,
                                                  const std::string& path) override {
        events_.deleted(path);
    }
    void ftpFileManagerControllerMoveItemAtPath(FTPFileManagerController&, const std::string& path,
                                                const std::string& toPath) override {
        events_.moved(path, toPath);
    }
    void ftpFileManagerControllerUploadFileAtPath(FTPFileManagerController&,
                                                  const std::string& path) override {
        events_.uploaded(path);
    }

  private:
    TransferEvents events_;
};

}  // namespace lorvane
