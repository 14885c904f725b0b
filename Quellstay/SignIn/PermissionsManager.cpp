#include "Quellstay/SignIn/PermissionsManager.h"

#include "QSTShared/Log.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace qst {

PermissionsManager::PermissionsManager(
    QDBusConnection bus, Scheduler& scheduler, std::function<std::size_t()> installedBrowserCount, QObject* parent)
    : QObject(parent),
      bus_(bus),
      status_(bus),
      watch_(AccessibilityBusStatus(bus)),
      scheduler_(scheduler),
      installedBrowserCount_(std::move(installedBrowserCount)),
      axTrusted_(status_.isEnabled())
{
    connect(&watch_, &AccessibilityBusWatch::switched, this, &PermissionsManager::accessibilitySwitched);
}

PermissionsManager::~PermissionsManager()
{
    scheduler_.cancel(pass_);
}

void PermissionsManager::setUnpublishedBrowsers(UnpublishedBrowsers* browsers)
{
    if (unpublished_) {
        disconnect(unpublished_, nullptr, this, nullptr);
    }
    unpublished_ = browsers;
    if (browsers) {
        connect(browsers, &UnpublishedBrowsers::changed, this, &PermissionsManager::browserNoticeChanged);
    }
    emit browserNoticeChanged();
}

QString PermissionsManager::browserNotice() const
{
    return unpublished_ ? unpublished_->notice() : QString();
}

void PermissionsManager::refreshAXPermission()
{
    const bool trusted = status_.isEnabled();
    if (trusted == axTrusted_) {
        return;
    }
    axTrusted_ = trusted;
    emit isAXPermissionTrustedChanged();
}

void PermissionsManager::accessibilitySwitched(bool enabled)
{
    if (enabled == axTrusted_) {
        return;
    }
    QST_LOG_INFO("Accessibility was switched {}", enabled ? "on" : "off");
    axTrusted_ = enabled;
    emit isAXPermissionTrustedChanged();
    if (enabled && !appleScriptTrusted_ && automationGranted()) {
        setAppleScriptPermissionsTrusted(true);
    }
}

void PermissionsManager::setAppleScriptPermissionsTrusted(bool trusted)
{
    appleScriptTrusted_ = trusted;
    emit isAppleScriptPermissionsTrustedChanged();
}

QCoro::Task<bool> PermissionsManager::isAutomationProcessTrusted(bool)
{
    co_return automationGranted();
}

bool PermissionsManager::automationGranted() const
{
    if (installedBrowserCount_) {
        QST_LOG_DEBUG("Found {} installed browsers.", installedBrowserCount_());
    }
    return true;
}

void PermissionsManager::setRunning(bool running)
{
    running_ = running;
    if (!running) {
        scheduler_.cancel(pass_);
        pass_ = 0;
    }
    emit isRunningChanged();
}

void PermissionsManager::requestPermissions()
{
    if (running_) {
        return;
    }
    setRunning(true);
    if (!axTrusted_ && !enableAccessibilityBus()) {
        QST_LOG_WARNING("The accessibility bus could not be switched on; waiting for the desktop's settings");
    }
    scheduleNextPass();
}

void PermissionsManager::scheduleNextPass()
{
    pass_ = scheduler_.schedule(kWatchInterval, [this] {
        pass_ = 0;
        runPass();
    });
}

void PermissionsManager::runPass()
{
    if (!running_) {
        return;
    }
    QST_LOG_DEBUG("Checking permissions in progress...");
    axTrusted_ = status_.isEnabled();
    emit isAXPermissionTrustedChanged();
    if (axTrusted_ && automationGranted()) {
        setAppleScriptPermissionsTrusted(true);
        setRunning(false);
        return;
    }
    scheduleNextPass();
}

bool PermissionsManager::enableAccessibilityBus()
{
    if (!bus_.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    const QDBusMessage reply = bus_.call(call, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        QST_LOG_WARNING("The accessibility bus refused to switch on: {}", reply.errorMessage());
        return false;
    }
    return true;
}

} // namespace qst
