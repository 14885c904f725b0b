#include "Quellstay/SignIn/PermissionsViewModel.h"

#include "Quellstay/SignIn/PermissionsManager.h"

namespace qst {

PermissionsViewModel::PermissionsViewModel(PermissionsManager& manager, std::function<void()> onNext, QObject* parent)
    : QObject(parent), manager_(manager), onNext_(std::move(onNext))
{
    connect(&manager_, &PermissionsManager::isAXPermissionTrustedChanged, this, &PermissionsViewModel::changed);
    connect(
        &manager_, &PermissionsManager::isAppleScriptPermissionsTrustedChanged, this, &PermissionsViewModel::changed);
    connect(&manager_, &PermissionsManager::browserNoticeChanged, this, &PermissionsViewModel::changed);
}

QString PermissionsViewModel::browserNotice() const
{
    return manager_.browserNotice();
}

bool PermissionsViewModel::isAccessibilityGranted() const
{
    return manager_.isAXPermissionTrusted();
}

bool PermissionsViewModel::isAutomationGranted() const
{
    return manager_.isAppleScriptPermissionsTrusted();
}

QString PermissionsViewModel::automationTitle()
{
#if defined(__APPLE__)
    return QStringLiteral("Automation");
#else
    return QStringLiteral("Browsers");
#endif
}

QString PermissionsViewModel::automationDescription()
{
#if defined(__APPLE__)
    return QStringLiteral("Enables the app to control browsers to automate approved tasks.");
#else
    return QStringLiteral("Read through Accessibility, like other apps. No browser is controlled, and there is "
                          "nothing more to grant.");
#endif
}

QString PermissionsViewModel::buttonTitle() const
{
    return QString::fromLatin1(allGranted() ? kAllSet : kGrantPermission);
}

void PermissionsViewModel::buttonTapped()
{
    if (allGranted()) {
        // Later, from the event loop: the next page replaces this one in the same window, and
        // a page must not be destroyed inside its own button's handler.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (onNext_) {
                    onNext_();
                }
            },
            Qt::QueuedConnection);
        return;
    }
    manager_.requestPermissions();
}

void PermissionsViewModel::windowClosed()
{
    manager_.setRunning(false);
}

} // namespace qst
