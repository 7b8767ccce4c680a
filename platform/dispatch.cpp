#include "platform/dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace lorvane {

void runOnMain(std::function<void()> work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        work();
        return;
    }
    QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

}  // namespace lorvane
