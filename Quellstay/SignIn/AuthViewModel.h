#pragma once

#include "QSTNetwork/SessionError.h"
#include "QSTRepository/Account/User.h"
#include "QSTToolKit/Extensions/ErrorAlertPresenter.h"
#include "QSTToolKit/PersonRequest.h"
#include "Quellstay/SignIn/AuthStrings.h"
#include "Quellstay/SignIn/UrlOpener.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qst {

class ActivityRepositoryProtocol;
class AuthenticationRepositoryProtocol;
class GoogleSignInClient;
class KeychainRepositoryProtocol;

// The sign-in form's logic: e-mail and password, or a Google account. It validates the form,
// signs in through the account service, reports the log-in event (its failure is ignored) and
// hands the user's first name to the success action. While it works `viewState` is loading; once
// it has handed a sign-in to its success action, signedIn, which is as busy, until endSignIn() says
// that the sign-in has led on (or could not).
// Every failure ends the loading and shows an alert with the error's text (or a generic text)
// and is logged, except the service's refusal for the device limit, which shows the
// device-limit notice instead. The password is never logged. One view model serves one showing
// of the form. Main thread only.
class AuthViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The sign-in coordinator makes a view model for every showing of the form")
    Q_PROPERTY(ViewState viewState READ viewState NOTIFY viewStateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY viewStateChanged)
    Q_PROPERTY(bool isDeviceLimitViewPresented READ isDeviceLimitViewPresented WRITE setDeviceLimitViewPresented NOTIFY
            isDeviceLimitViewPresentedChanged)
    Q_PROPERTY(qst::ErrorAlertPresenter* errorAlert READ errorAlert CONSTANT)
    Q_PROPERTY(QString deviceLimitTitle READ deviceLimitTitle CONSTANT)
    Q_PROPERTY(QString deviceLimitBody READ deviceLimitBody CONSTANT)
    Q_PROPERTY(QString needHelpText READ needHelpText CONSTANT)
    Q_PROPERTY(QString contactUsText READ contactUsText CONSTANT)
    // After the service refused the session: why the form is shown, and the address it is for.
    Q_PROPERTY(QString refusalTitle READ refusalTitle NOTIFY refusalChanged)
    Q_PROPERTY(QString refusalText READ refusalText NOTIFY refusalChanged)
    Q_PROPERTY(QString prefilledEmail READ prefilledEmail NOTIFY refusalChanged)

public:
    // signedIn: the sign-in succeeded, and the form waits, busy, until where it leads is shown.
    enum class ViewState { normal, loading, signedIn };
    Q_ENUM(ViewState)

    using SuccessAction = std::function<void(const std::string& firstName)>;

    // The start of a service refusal for the device limit.
    static constexpr std::string_view kDeviceLimitMarker = "You have reached the maximum limit of";
    static constexpr const char* kInvalidEmail = "Please enter a valid email";
    static constexpr const char* kMissingPassword = "Please enter a password";
    static constexpr const char* kGoogleSignInFailed = "Google sign in failed";
    // The alert's text for an error that says nothing of itself.
    static constexpr const char* kGenericFailure = "Oops something happened";
    // Over the form after the service refused the session. The apostrophe is U+2019.
    static constexpr const char* kRefusalTitle = "Quellstay’s service refused your sign-in";
    // Followed by " as " and the account's address, when it is known, and a full stop.
    static constexpr const char* kRefusalTextStart
        = "Protection goes on with the settings Quellstay has. Sign in again to go on";
    // The alert for another account while the refused one holds the protection; %1 is its address.
    // Without a known address, kOtherAccountUnknownText.
    static constexpr const char* kOtherAccountUnknownText
        = "Quellstay still holds the protection, the reports and the Safe Wall waits of the account that was signed "
          "in. Sign in again as that account. To use another account, sign in as it and log out first (the You tab, "
          "then Logout): the log-out passes your Safe Wall.";
    static constexpr const char* kOtherAccountText
        = "Quellstay still holds the protection, the reports and the Safe Wall waits of %1. Sign in again as %1. To "
          "use another account, sign in as %1 and log out first (the You tab, then Logout): the log-out passes your "
          "Safe Wall.";

    // The repositories and `google` must outlive the view model; `google` may be null (Google
    // sign-in then fails with a message).
    AuthViewModel(AuthenticationRepositoryProtocol& authRepository, ActivityRepositoryProtocol& activityRepository,
        KeychainRepositoryProtocol& keychainRepository, GoogleSignInClient* google, SuccessAction successAction,
        UrlOpener openUrl = systemUrlOpener(), AuthStrings strings = {}, QObject* parent = nullptr);
    ~AuthViewModel() override;

    ViewState viewState() const { return viewState_; }
    bool isLoading() const { return viewState_ != ViewState::normal; }
    bool isDeviceLimitViewPresented() const { return deviceLimitPresented_; }
    void setDeviceLimitViewPresented(bool presented);
    ErrorAlertPresenter* errorAlert() { return &errorAlert_; }
    const AuthStrings& strings() const { return strings_; }
    QString deviceLimitTitle() const;
    QString deviceLimitBody() const;
    QString needHelpText() const;
    QString contactUsText() const;
    QString refusalTitle() const;
    QString refusalText() const;
    QString prefilledEmail() const;

    // The service refused the session of `account` (none: its address is not known): the form says
    // so and fills in the account's address. Which account a sign-in is, the service's answer says
    // (the account check of the sign-in coordinator), not the address typed; a Google address the
    // service does not know yet is another account, and no account is made for it.
    void setRefusedSession(std::optional<QString> accountEmail);
    bool isForRefusedSession() const { return refusedSession_; }
    // An account is kept (its address, when known) while the session is not refused: the form
    // says nothing of it, but a Google address the service does not know yet is another account,
    // and no account is made for it.
    void setAccountKept(std::optional<QString> accountEmail);
    // The error of a sign-in as another account while the kept one (its address, when known)
    // holds the protection.
    static SessionError otherAccountError(const std::optional<QString>& keptEmail);

    // Signs in with the texts as typed (nothing is trimmed). Never fails. One sign-in at a time:
    // while one runs, this and signInWithGoogle() do nothing. The success action runs as the
    // request that started the sign-in (PersonInput::current() then): the person's, when they
    // asked for it, however long the service took.
    QCoro::Task<void> signIn(QString email, QString password);
    // Signs in with a Google account: an address not yet registered is signed up. Never fails.
    QCoro::Task<void> signInWithGoogle();
    // The sign-in handed to the success action has led on (where it leads is shown, or another page
    // takes the form's place), or could not: `failure` says why, as the person reads it, in the
    // form's alert. The form is no longer busy. Nothing unless the form is signedIn.
    void endSignIn(std::optional<std::string> failure = std::nullopt);

    // The form's buttons: each starts its sign-in in a task of its own.
    Q_INVOKABLE void login(const QString& email, const QString& password);
    Q_INVOKABLE void continueWithGoogle();
    // "Sign up": the web application, where accounts are made.
    Q_INVOKABLE void openSignUp();
    // The device-limit notice's "Contact us": a mail to support.
    Q_INVOKABLE bool contactSupport();

signals:
    void viewStateChanged();
    void isDeviceLimitViewPresentedChanged();
    void refusalChanged();

private:
    QCoro::Task<User> googleSignIn();
    // Whether a sign-in runs, so that another one is not begun (logged).
    bool ignoredWhileLoading() const;
    void setViewState(ViewState state);
    // A sign-in succeeded: the success action takes it on, as the request that started it.
    void handOver(const PersonRequest& asked, const std::string& firstName);
    // Ends a failed sign-in: the notice for the device limit, else an alert; logged either way.
    void fail(std::exception_ptr error);

    AuthenticationRepositoryProtocol& authRepository_;
    ActivityRepositoryProtocol& activityRepository_;
    KeychainRepositoryProtocol& keychainRepository_;
    GoogleSignInClient* google_;
    SuccessAction successAction_;
    UrlOpener openUrl_;
    AuthStrings strings_;
    ErrorAlertPresenter errorAlert_;
    ViewState viewState_ = ViewState::normal;
    bool deviceLimitPresented_ = false;
    bool refusedSession_ = false;
    bool accountKept_ = false;
    // The refused account's address, when known.
    std::optional<QString> refusedEmail_;
    // The kept account's address, when known (also the refused one's).
    std::optional<QString> keptEmail_;
};

} // namespace qst
