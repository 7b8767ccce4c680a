/*
 * Runs file analysis on a background queue and posts each record to the main thread. Operations
 * hold shared copies of the database, the callback and the closing flag, not the object itself, so
 * they can outlast it.
 */
#include "library/screens/analysis_queue.h"

#include <algorithm>
#include <iterator>

#include "library/database.h"
#include "library/file_operations.h"
#include "library/media_analysis.h"
#include "library/stream_store.h"
#include "platform/dispatch.h"
#include "platform/work/operation_queue.h"

namespace lorvane {

// The operation is mutable so that it can reset its captured pointer on the releaser's thread,
// where any wait then happens.
void releaseInBackground(std::shared_ptr<OperationQueue> queue) {
    static OperationQueue releaser;
    releaser.addOperation([queue = std::move(queue)]() mutable { queue.reset(); });
}

AnalysisQueue::AnalysisQueue(std::shared_ptr<Database> database, Delivery deliver)
    : database_(std::move(database)),
      deliver_(std::make_shared<Delivery>(std::move(deliver))),
      queue_(std::make_shared<OperationQueue>()) {}

AnalysisQueue::~AnalysisQueue() {
    *closing_ = true;
    // Waiting operations are dropped first, which leaves at most the running one to wait for.
    queue_->cancelAllOperations();
    releaseInBackground(std::move(queue_));
}

void AnalysisQueue::cancelAll() {
    queue_->cancelAllOperations();
}

void AnalysisQueue::prepare(std::vector<std::string> paths) {
    queue_->addOperation([database = database_, paths = std::move(paths)] {
        std::vector<std::string> regular;
        // Only regular files get records here, matching the test in analyze().
        std::copy_if(paths.begin(), paths.end(), std::back_inserter(regular), isRegularFile);
        database->mediaFilesWithFilenames(regular);
    });
}

void AnalysisQueue::analyze(const std::string& path) {
    queue_->addOperation([database = database_, deliver = deliver_, path, closing = closing_] {
        // A named pipe or a device would block here for good.
        if (!isRegularFile(path)) {
            return;
        }
        MediaFile record = database->mediaFileWithFilename(path);
        // An unknown type marks a record not analysed yet; any other goes straight to delivery.
        if (record.mediaType == MediaTypeUnknown) {
            if (path.ends_with(StreamStore::kExtension)) {
                const auto url = StreamStore::readAddress(path);
                // A stream file without a readable address is neither stored nor delivered.
                if (!url) {
                    return;
                }
                // Only the stream analysis gets a stop check, which reads the closing flag.
                analyzeMediaFile(*url, record, [closing] { return closing->load(); });
            } else {
                analyzeMediaFile(path, record);
            }
            database->updateMediaFile(record);
        }
        // The flag is only set on the main thread, so a delivery that sees it clear runs while
        // its list still exists.
        runOnMain([deliver, closing, path, record = std::move(record)]() mutable {
            if (!*closing) {
                (*deliver)(path, std::move(record));
            }
        });
    });
}

}  // namespace lorvane
