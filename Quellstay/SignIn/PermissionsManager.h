#pragma once

#include "QSTPlatform/linux/AccessibilityBusStatus.h"
#include "QSTPlatform/linux/UnpublishedBrowsers.h"
#include "QSTShared/Scheduler.h"
#include "Quellstay/Common/PermissionStore.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <cstddef>
#include <functional>

namespace qst {

// The two grants the engine needs, on a Linux desktop, with the request and the watch.
//
// Accessibility is the switch of the accessibility bus ("IsEnabled" of "org.a11y.Status"): with it
// on, other applications show their windows' text. requestPermissions() switches it on for the
// session (as a screen reader does) and starts the watch, which reads the switch once a second
// until both grants hold or the page stops it. Browsers are read over that same bus as
// applications and ask no permission of their own, so Automation is granted whatever browsers are
// installed, none included; nothing is launched or closed to check it. The switch can be turned
// on or off at any time, from anywhere: the manager hears every turn and follows it at once (so an
// open permissions page does too), and whoever routes by the grant reads it again first
// (refreshAXPermission()).
// Main thread only.
class PermissionsManager : public QObject, public PermissionStore {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The start-up coordinator makes the one permissions manager")
    Q_PROPERTY(bool isAXPermissionTrusted READ isAXPermissionTrusted NOTIFY isAXPermissionTrustedChanged)
    Q_PROPERTY(bool isAppleScriptPermissionsTrusted READ isAppleScriptPermissionsTrusted NOTIFY
            isAppleScriptPermissionsTrustedChanged)
    Q_PROPERTY(bool isRunning READ isRunning WRITE setRunning NOTIFY isRunningChanged)
    Q_PROPERTY(QString browserNotice READ browserNotice NOTIFY browserNoticeChanged)

public:
    static constexpr std::chrono::milliseconds kWatchInterval { 1000 };

    // `installedBrowserCount` counts the supported browsers for the log; none: not counted.
    explicit PermissionsManager(QDBusConnection bus = QDBusConnection::sessionBus(),
        Scheduler& scheduler = Scheduler::main(), std::function<std::size_t()> installedBrowserCount = {},
        QObject* parent = nullptr);
    ~PermissionsManager() override;

    bool isAXPermissionTrusted() const override { return axTrusted_; }
    void refreshAXPermission() override;
    bool isAppleScriptPermissionsTrusted() const override { return appleScriptTrusted_; }
    void setAppleScriptPermissionsTrusted(bool trusted) override;
    // Always true: see the class comment. Logs the count of installed browsers.
    QCoro::Task<bool> isAutomationProcessTrusted(bool forceClose) override;

    bool isRunning() const { return running_; }
    // False stops the watch after its current pass (the page's window was closed).
    void setRunning(bool running);

    // The page's "Grant permission": nothing while a watch runs; otherwise switches the
    // accessibility bus on when it is off and starts the watch.
    Q_INVOKABLE void requestPermissions();

    // The running browsers that the engine cannot read until they are restarted (none: no list).
    void setUnpublishedBrowsers(UnpublishedBrowsers* browsers);
    // What the person must do about them; empty while there is nothing to do.
    QString browserNotice() const;

signals:
    void isAXPermissionTrustedChanged();
    void isAppleScriptPermissionsTrustedChanged();
    void isRunningChanged();
    void browserNoticeChanged();

private:
    // The switch was turned (from anywhere).
    void accessibilitySwitched(bool enabled);
    bool automationGranted() const;
    void scheduleNextPass();
    void runPass();
    bool enableAccessibilityBus();

    QDBusConnection bus_;
    AccessibilityBusStatus status_;
    AccessibilityBusWatch watch_;
    Scheduler& scheduler_;
    std::function<std::size_t()> installedBrowserCount_;
    bool axTrusted_ = false;
    bool appleScriptTrusted_ = false;
    bool running_ = false;
    Scheduler::Token pass_ = 0;
    QPointer<UnpublishedBrowsers> unpublished_;
};

} // namespace qst
