#include "Quellstay/SignIn/AuthViewModel.h"

#include "QSTNetwork/KeychainRepositoryProtocol.h"
#include "QSTNetwork/SessionError.h"
#include "QSTNetwork/ShownFailure.h"
#include "QSTRepository/Account/AuthenticationRepositoryProtocol.h"
#include "QSTRepository/Protection/ActivityRepositoryProtocol.h"
#include "QSTRepository/Protection/EventModel.h"
#include "QSTShared/Log.h"
#include "QSTShared/SharedStrings.h"
#include "QSTToolKit/Extensions/TextValidation.h"
#include "QSTToolKit/PersonInput.h"
#include "Quellstay/SignIn/GoogleSignInClient.h"
#include "Quellstay/SignIn/SupportMail.h"

#include <QPointer>

namespace qst {

namespace {

QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

// What an error says of itself: its description, else what() of an exception, else nothing.
std::string describe(const std::exception_ptr& error)
{
    if (const auto alert = LocalizedAlertError::from(error)) {
        return alert->errorDescription().value_or(std::string());
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return caught.what();
    } catch (...) {
    }
    return {};
}

} // namespace

AuthViewModel::AuthViewModel(AuthenticationRepositoryProtocol& authRepository,
    ActivityRepositoryProtocol& activityRepository, KeychainRepositoryProtocol& keychainRepository,
    GoogleSignInClient* google, SuccessAction successAction, UrlOpener openUrl, AuthStrings strings, QObject* parent)
    : QObject(parent),
      authRepository_(authRepository),
      activityRepository_(activityRepository),
      keychainRepository_(keychainRepository),
      google_(google),
      successAction_(std::move(successAction)),
      openUrl_(std::move(openUrl)),
      strings_(strings)
{
}

AuthViewModel::~AuthViewModel()
{
    QST_LOG_DEBUG("☠️ AuthViewModel deinit call");
}

void AuthViewModel::setDeviceLimitViewPresented(bool presented)
{
    deviceLimitPresented_ = presented;
    emit isDeviceLimitViewPresentedChanged();
}

QString AuthViewModel::deviceLimitTitle() const
{
    return text(strings_.deviceLimitReachedTitleText);
}

QString AuthViewModel::deviceLimitBody() const
{
    return text(strings_.deviceLimitReachedBodyText);
}

QString AuthViewModel::needHelpText() const
{
    return text(strings_.needHelpText);
}

QString AuthViewModel::contactUsText() const
{
    return text(strings_.contactUsText);
}

QString AuthViewModel::refusalTitle() const
{
    return refusedSession_ ? QString::fromUtf8(kRefusalTitle) : QString();
}

QString AuthViewModel::refusalText() const
{
    if (!refusedSession_) {
        return {};
    }
    QString text = QString::fromUtf8(kRefusalTextStart);
    if (refusedEmail_) {
        text += QStringLiteral(" as ") + *refusedEmail_;
    }
    return text + QStringLiteral(".");
}

QString AuthViewModel::prefilledEmail() const
{
    return refusedEmail_.value_or(QString());
}

void AuthViewModel::setRefusedSession(std::optional<QString> accountEmail)
{
    refusedSession_ = true;
    refusedEmail_ = std::move(accountEmail);
    if (refusedEmail_ && refusedEmail_->isEmpty()) {
        refusedEmail_.reset();
    }
    accountKept_ = true;
    keptEmail_ = refusedEmail_;
    emit refusalChanged();
}

void AuthViewModel::setAccountKept(std::optional<QString> accountEmail)
{
    accountKept_ = true;
    keptEmail_ = std::move(accountEmail);
    if (keptEmail_ && keptEmail_->isEmpty()) {
        keptEmail_.reset();
    }
}

SessionError AuthViewModel::otherAccountError(const std::optional<QString>& keptEmail)
{
    const QString text = keptEmail && !keptEmail->isEmpty() ? QString::fromUtf8(kOtherAccountText).arg(*keptEmail)
                                                            : QString::fromUtf8(kOtherAccountUnknownText);
    return SessionError::genericError(text.toStdString());
}

bool AuthViewModel::ignoredWhileLoading() const
{
    if (!isLoading()) {
        return false;
    }
    // The controls under the busy form still take keys and accessibility actions.
    QST_LOG_INFO("A sign-in is under way: the form starts no other until it ends");
    return true;
}

void AuthViewModel::setViewState(ViewState state)
{
    viewState_ = state;
    emit viewStateChanged();
}

void AuthViewModel::fail(std::exception_ptr error)
{
    setViewState(ViewState::normal);
    // What the person reads of it; the log below keeps what happened.
    const std::exception_ptr readable = shownFailure(error);
    const std::string description = describe(readable);
    if (description.starts_with(kDeviceLimitMarker)) {
        QST_LOG_WARNING("Sign-in refused for the device limit: {}", description);
        setDeviceLimitViewPresented(true);
        return;
    }
    std::optional<LocalizedAlertError> alert = LocalizedAlertError::from(readable);
    if (!alert || alert->errorDescription().value_or(std::string()).empty()) {
        // An error that cannot describe itself still gets an alert, never a silent end.
        const std::string shown = description.empty() ? std::string(kGenericFailure) : description;
        alert = LocalizedAlertError::from(std::make_exception_ptr(SessionError::serverError(shown)));
    }
    // The person reads the description; the log also keeps what happened on the wire.
    std::string detail;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        detail = caught.what();
    } catch (...) {
    }
    const std::string shownText = alert->errorDescription().value_or(std::string());
    if (detail.empty() || detail == shownText) {
        QST_LOG_ERROR("Sign-in failed: {}", shownText);
    } else {
        QST_LOG_ERROR("Sign-in failed: {} ({})", shownText, detail);
    }
    errorAlert_.setError(std::move(alert));
}

QCoro::Task<void> AuthViewModel::signIn(QString email, QString password)
{
    if (ignoredWhileLoading()) {
        co_return;
    }
    // Whose sign-in this is goes with it to its end, however long the service takes.
    const PersonRequest asked = PersonInput::current();
    QPointer<AuthViewModel> self(this);
    std::exception_ptr failure;
    if (email.isEmpty() || !isValidEmail(email)) {
        fail(std::make_exception_ptr(SessionError::genericError(kInvalidEmail)));
        co_return;
    }
    if (password.isEmpty()) {
        fail(std::make_exception_ptr(SessionError::genericError(kMissingPassword)));
        co_return;
    }
    setViewState(ViewState::loading);
    std::optional<User> user;
    try {
        user = co_await authRepository_.signIn(email.toStdString(), password.toStdString(), false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        fail(failure);
        co_return;
    }
    try {
        co_await activityRepository_.sendServiceStatusEvent(EventModel::logIn());
    } catch (const std::exception& error) {
        QST_LOG_WARNING("The log-in event was not sent: {}", error.what());
    }
    if (!self) {
        co_return;
    }
    handOver(asked, user->firstName);
}

void AuthViewModel::handOver(const PersonRequest& asked, const std::string& firstName)
{
    if (!successAction_) {
        setViewState(ViewState::normal);
        return;
    }
    // Busy until where the sign-in leads is shown (endSignIn()).
    setViewState(ViewState::signedIn);
    const PersonInput::Scope answering(asked);
    successAction_(firstName);
}

void AuthViewModel::endSignIn(std::optional<std::string> failure)
{
    if (viewState_ != ViewState::signedIn) {
        return;
    }
    setViewState(ViewState::normal);
    if (failure) {
        errorAlert_.setError(LocalizedAlertError::from(std::make_exception_ptr(SessionError::genericError(*failure))));
    }
}

QCoro::Task<void> AuthViewModel::signInWithGoogle()
{
    if (ignoredWhileLoading()) {
        co_return;
    }
    const PersonRequest asked = PersonInput::current();
    QPointer<AuthViewModel> self(this);
    setViewState(ViewState::loading);
    std::optional<User> user;
    std::exception_ptr failure;
    try {
        user = co_await googleSignIn();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        fail(failure);
        co_return;
    }
    handOver(asked, user->firstName);
}

QCoro::Task<User> AuthViewModel::googleSignIn()
{
    if (!google_) {
        throw SessionError::serverError(kGoogleSignInFailed);
    }
    QPointer<AuthViewModel> self(this);
    const std::optional<GoogleUser> google = co_await google_->signIn();
    if (!self || !google || google->email.empty() || google->userId.empty() || google->idToken.empty()) {
        throw SessionError::serverError(kGoogleSignInFailed);
    }
    // The service expects the identifier in "password"; the ID token beside it is what it can
    // verify, so it goes with every Google request.
    const bool isNew = co_await authRepository_.checkUniqueEmail(google->email);
    if (!self) {
        throw SessionError::serverError(kGoogleSignInFailed);
    }
    std::optional<User> user;
    if (isNew && accountKept_) {
        // An address the service does not know is not the kept account: no account is made.
        QST_LOG_WARNING("A Google sign-in as another account than the kept one was not sent");
        throw otherAccountError(keptEmail_);
    }
    if (isNew) {
        const std::string deviceId = keychainRepository_.getDeviceId();
        User made = co_await authRepository_.signUp(google->email, google->userId, true,
            google->givenName.value_or(std::string()), google->familyName.value_or(std::string()), deviceId,
            google->idToken);
        user = std::move(made);
    } else {
        User signedIn = co_await authRepository_.signIn(google->email, google->userId, true, google->idToken);
        user = std::move(signedIn);
    }
    if (!self) {
        co_return std::move(*user);
    }
    try {
        co_await activityRepository_.sendServiceStatusEvent(EventModel::logIn());
    } catch (const std::exception& error) {
        QST_LOG_WARNING("The log-in event was not sent: {}", error.what());
    }
    co_return std::move(*user);
}

void AuthViewModel::login(const QString& email, const QString& password)
{
    auto task = signIn(email, password);
}

void AuthViewModel::continueWithGoogle()
{
    auto task = signInWithGoogle();
}

void AuthViewModel::openSignUp()
{
    if (openUrl_) {
        openUrl_(QUrl(text(SharedStrings::webAppURL)));
    }
}

bool AuthViewModel::contactSupport()
{
    return SupportMail::send(QString::fromUtf8(SupportMail::kMultiDeviceSubject), openUrl_);
}

} // namespace qst
