#include "Quellstay/You/AboutViewModel.h"

#include "Quellstay/SafeWall/SafeWallGuard.h"
#include "Quellstay/SignIn/SupportMail.h"

#include "QSTRepository/Account/UserRepositoryProtocol.h"
#include "QSTShared/Log.h"
#include "QSTShared/SharedStrings.h"

#include <QDesktopServices>

namespace qst {

namespace {

// The log-out request of the gate: at the end of a wait (no approval request) the kept reports go
// first; with a partner's approval to ask for, the request goes now and the log-out delivers them
// once approved.
QCoro::Task<void> requestLogOutAfterReports(UserRepositoryProtocol* users,
    std::function<QCoro::Task<void>()> deliverReportsFirst, std::optional<SafeWallApprovalRequest> approvalRequest)
{
    if (!approvalRequest && deliverReportsFirst) {
        co_await deliverReportsFirst();
    }
    co_await users->requestLogOutFromApp(std::move(approvalRequest));
}

} // namespace

AboutViewModel::AboutViewModel(SafeWallConfigStore& safeWallConfigStore, UserRepositoryProtocol& userRepository,
    const SafeWallActionCatalog& catalog, AboutUsStrings strings, UrlOpener openUrl, QObject* parent)
    : QObject(parent),
      safeWallConfigStore_(safeWallConfigStore),
      userRepository_(userRepository),
      catalog_(catalog),
      strings_(std::move(strings)),
      openUrl_(std::move(openUrl))
{
    if (!openUrl_) {
        openUrl_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }
}

QCoro::Task<void> AboutViewModel::logout()
{
    setLoading(true);
    UserRepositoryProtocol* users = &userRepository_;
    SafeWallGuard::Change change { [users, deliver = deliverReportsFirst](
                                       std::optional<SafeWallApprovalRequest> approvalRequest) {
                                      return requestLogOutAfterReports(users, deliver, std::move(approvalRequest));
                                  },
        std::nullopt };
    SafeWallGuard::guard(safeWallConfigStore_, navigateToSafeWall, catalog_, std::move(change));
    setLoading(false);
    co_return;
}

void AboutViewModel::openMissionPage()
{
    open(SharedStrings::ourMissionURL);
}

void AboutViewModel::openPrivacyPolicy()
{
    open(SharedStrings::privacyURL);
}

void AboutViewModel::contactSupport()
{
    if (!openUrl_(SupportMail::url(QString::fromUtf8(SupportMail::kSupportSubject)))) {
        QST_LOG_WARNING("No mail application took the support mail");
    }
}

void AboutViewModel::sendFeedback()
{
    if (!openUrl_(SupportMail::url(QString::fromUtf8(SupportMail::kFeedbackSubject)))) {
        QST_LOG_WARNING("No mail application took the feedback mail");
    }
}

void AboutViewModel::requestLogout()
{
    auto task = logout();
}

void AboutViewModel::open(std::string_view address)
{
    const QUrl url(QString::fromUtf8(address.data(), qsizetype(address.size())), QUrl::StrictMode);
    // A text that forms no URL opens nothing.
    if (!url.isValid() || url.scheme().isEmpty()) {
        return;
    }
    openUrl_(url);
}

void AboutViewModel::setLoading(bool isLoading)
{
    isLoading_ = isLoading;
    emit isLoadingChanged(isLoading);
}

} // namespace qst
