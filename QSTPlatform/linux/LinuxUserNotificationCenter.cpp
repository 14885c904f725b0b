#include "QSTPlatform/linux/LinuxUserNotificationCenter.h"

#include "QSTShared/Log.h"

namespace qst {

void LinuxUserNotificationCenter::setDelegate(UserNotificationCenterDelegate* delegate)
{
    delegate_ = delegate;
    if (delegate && !told_) {
        told_ = true;
        QST_LOG_DEBUG("Remote notifications are not available on Linux: no push service reaches this application");
    }
}

} // namespace qst
