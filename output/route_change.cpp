#include "output/route_change.h"

#include "platform/notification_center.h"
#include "platform/preference_keys.h"

namespace lorvane {

void audioRouteChanged(int reason) {
    if (reason == kRouteChangeOldDeviceUnavailable) {
        NotificationCenter::defaultCenter().post(kHeadSetUnpluggedNotification);
    }
}

}  // namespace lorvane
