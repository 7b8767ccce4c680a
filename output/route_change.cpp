#include "output/route_change.h"

#include "platform/notification_center.h"

namespace lorvane {

void audioRouteChanged(int reason) {
    if (reason == kRouteChangeOldDeviceUnavailable) {
        NotificationCenter::defaultCenter().post("HeadSetUnpluggedNotification");
    }
}

}  // namespace lorvane
