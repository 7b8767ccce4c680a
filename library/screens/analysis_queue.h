#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/media_file.h"

namespace lorvane {

class Database;
class OperationQueue;

// Analyses the files of one folder list in the background, one at a time, and hands each record
// to the main thread. A file is analysed once: a stored record is read back instead.
class AnalysisQueue {
  public:
    // Called on the main thread with a file's record, never after the queue is gone.
    using Delivery = std::function<void(const std::string& path, MediaFile record)>;

    AnalysisQueue(std::shared_ptr<Database> database, Delivery deliver);
    // Leaving a folder never waits for a slow (network) analysis: the queue finishes its running
    // operation on a releasing thread.
    ~AnalysisQueue();
    AnalysisQueue(const AnalysisQueue&) = delete;
    AnalysisQueue& operator=(const AnalysisQueue&) = delete;

    // Makes the records of files seen for the first time in one write, ahead of the analyses
    // that look them up one by one.
    void prepare(std::vector<std::string> paths);
    void analyze(const std::string& path);
    // Drops what has not started; the running analysis is asked to stop.
    void cancelAll();

  private:
    const std::shared_ptr<Database> database_;
    // Shared with the operations and their deliveries: they outlive this object.
    const std::shared_ptr<Delivery> deliver_;
    std::shared_ptr<OperationQueue> queue_;
    // Tripped when the list goes: the analysis of a stream waiting on its server gives up, and a
    // record still on its way to the main thread is dropped.
    const std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
};

// Drops `queue` on a releasing thread: the thread that drops the last reference to a queue waits
// for its running operation.
void releaseInBackground(std::shared_ptr<OperationQueue> queue);

}  // namespace lorvane
