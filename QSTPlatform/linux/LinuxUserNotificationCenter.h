#pragma once

#include "QSTPlatform/UserNotificationCenter.h"

namespace qst {

// The notification centre on Linux, where no push service reaches a desktop application: it keeps
// the delegate and says once, in the log, that no remote notification will arrive; partners'
// decisions then reach the application when the main window refreshes.
class LinuxUserNotificationCenter final : public UserNotificationCenter {
public:
    void setDelegate(UserNotificationCenterDelegate* delegate) override;

    UserNotificationCenterDelegate* delegate() const { return delegate_; }

private:
    UserNotificationCenterDelegate* delegate_ = nullptr;
    bool told_ = false;
};

} // namespace qst
