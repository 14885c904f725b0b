#pragma once

#include "Quellstay/SafeWall/SafeWallGateHandler.h"
#include "Quellstay/You/AboutUsStrings.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>

#include <functional>
#include <QtQml/qqmlregistration.h>

namespace qst {

class SafeWallActionCatalog;
class SafeWallConfigStore;
class UserRepositoryProtocol;

// The About menu: the mission page, the support mails, the privacy policy, and log-out. Log-out
// weakens protection, so it is never done here: the request to the service is handed to the Safe
// Wall gate, which sends it (with the approval request when a partner must approve); at the end of
// a wait the kept activity reports go first. The sign-out itself follows when the service reports
// the request approved.
//
// One instance lives as long as the process. Main thread only; the store, the repository and
// the catalog must outlive it.
class AboutViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application and handed to the pages")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(qst::AboutUsStrings strings READ strings CONSTANT)

public:
    // Opens a URL with the system's handler; true when it was handed on.
    using UrlOpener = std::function<bool(const QUrl&)>;

    // Without `openUrl` URLs go to the desktop's default handlers.
    AboutViewModel(SafeWallConfigStore& safeWallConfigStore, UserRepositoryProtocol& userRepository,
        const SafeWallActionCatalog& catalog, AboutUsStrings strings = AboutUsStrings::youTab(),
        UrlOpener openUrl = nullptr, QObject* parent = nullptr);

    // Opens the gate for the log-out request; empty until the main window installs it.
    SafeWallGateHandler navigateToSafeWall;
    // Delivers the activity reports that the service has not taken yet, completing once they have
    // gone: a log-out whose wait has passed sends its request only after them, with the session
    // that made them. Empty: the request goes at once.
    std::function<QCoro::Task<void>()> deliverReportsFirst;

    // Hands the log-out request to the gate (nothing without a Safe Wall configuration or a
    // gate). Never fails.
    QCoro::Task<void> logout();

    // The menu rows.
    Q_INVOKABLE void openMissionPage();
    Q_INVOKABLE void contactSupport();
    Q_INVOKABLE void sendFeedback();
    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void requestLogout();

    bool isLoading() const { return isLoading_; }
    const AboutUsStrings& strings() const { return strings_; }

signals:
    void isLoadingChanged(bool isLoading);

private:
    void open(std::string_view address);
    void setLoading(bool isLoading);

    SafeWallConfigStore& safeWallConfigStore_;
    UserRepositoryProtocol& userRepository_;
    const SafeWallActionCatalog& catalog_;
    AboutUsStrings strings_;
    UrlOpener openUrl_;
    bool isLoading_ = false;
};

} // namespace qst
