/*
 * Hands work to the main event loop or to one of two process-wide thread pools, each created on
 * first use.
 */
#include "platform/dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

namespace lorvane {

namespace {

QThreadPool& backgroundPool() {
    static QThreadPool pool;
    return pool;
}

QThreadPool& lowPriorityPool() {
    static QThreadPool pool;
    static const bool configured = [] {
        // Half the cores, but at least one thread: 8 cores give 4, 1 core gives 0 and so 1.
        pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
        pool.setThreadPriority(QThread::LowestPriority);
        return true;
    }();
    (void)configured;
    return pool;
}

}  // namespace

void runOnMain(std::function<void()> work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        work();
        return;
    }
    QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

void runInBackground(std::function<void()> work) {
    backgroundPool().start(std::move(work));
}

void runAtLowPriority(std::function<void()> work) {
    lowPriorityPool().start(std::move(work));
}

void waitForBackgroundWork() {
    // Waiting for this pool first means that low-priority work queued by its jobs is covered by
    // the second wait.
    backgroundPool().waitForDone();
    lowPriorityPool().waitForDone();
}

}  // namespace lorvane
