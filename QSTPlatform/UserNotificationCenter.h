#pragma once

#include <QVariantMap>

#include <functional>

namespace qst {

// A notification delivered to the application: its payload.
struct UserNotification {
    QVariantMap userInfo;
};

// How the system shows a notification that arrives while the application runs.
struct NotificationPresentationOptions {
    bool banner = false;
    bool sound = false;
    bool badge = false;

    bool operator==(const NotificationPresentationOptions&) const = default;
};

// Receives the notifications of the notification centre. Called on the main thread.
class UserNotificationCenterDelegate {
public:
    virtual ~UserNotificationCenterDelegate() = default;

    // A notification arrives while the application runs; `completion` takes how to show it.
    virtual void willPresentNotification(
        const UserNotification& notification, std::function<void(NotificationPresentationOptions)> completion)
        = 0;
    // The user opened a delivered notification.
    virtual void didReceiveNotificationResponse(const UserNotification& notification, std::function<void()> completion)
        = 0;
};

// The system's notification centre, as the application delegate uses it.
class UserNotificationCenter {
public:
    virtual ~UserNotificationCenter() = default;

    // The one delegate (none removes it); it must outlive its time as delegate.
    virtual void setDelegate(UserNotificationCenterDelegate* delegate) = 0;
};

} // namespace qst
