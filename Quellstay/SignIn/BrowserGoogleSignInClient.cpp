#include "Quellstay/SignIn/BrowserGoogleSignInClient.h"

#include "QSTNetwork/SessionError.h"
#include "QSTShared/Log.h"

#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <memory>

namespace qst {

namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// The end of one sign-in: a user, or the message of its failure.
class Outcome : public QObject {
    Q_OBJECT
public:
    std::optional<GoogleUser> user;
    std::optional<std::string> failure;
    bool done = false;

    void succeed(GoogleUser value)
    {
        if (done) {
            return;
        }
        user = std::move(value);
        done = true;
        emit finished();
    }
    void fail(std::string message)
    {
        if (done) {
            return;
        }
        failure = std::move(message);
        done = true;
        emit finished();
    }

signals:
    void finished();
};

} // namespace

BrowserGoogleSignInClient::BrowserGoogleSignInClient(
    std::function<std::optional<GoogleSignInSettings>()> settings, UrlOpener openBrowser, Scheduler& scheduler)
    : settings_(std::move(settings)), openBrowser_(std::move(openBrowser)), scheduler_(scheduler)
{
}

BrowserGoogleSignInClient::~BrowserGoogleSignInClient() = default;

QByteArray BrowserGoogleSignInClient::makeVerifier()
{
    QByteArray random(48, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    return random.toBase64(kBase64Url);
}

QByteArray BrowserGoogleSignInClient::challengeOf(const QByteArray& verifier)
{
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256).toBase64(kBase64Url);
}

std::optional<QVariantMap> BrowserGoogleSignInClient::idTokenClaims(const QByteArray& idToken)
{
    const QList<QByteArray> parts = idToken.split('.');
    if (parts.size() != 3) {
        return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(parts[1], kBase64Url | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(*decoded);
    if (!document.isObject()) {
        return std::nullopt;
    }
    return document.object().toVariantMap();
}

QCoro::Task<std::optional<GoogleUser>> BrowserGoogleSignInClient::signIn()
{
    const std::optional<GoogleSignInSettings> settings = settings_ ? settings_() : std::nullopt;
    if (!settings || settings->clientId.empty()) {
        throw SessionError::genericError(kNotConfigured);
    }
    const QString clientId = QString::fromStdString(settings->clientId);

    auto outcome = std::make_unique<Outcome>();
    Outcome* result = outcome.get();
    auto flow = std::make_unique<QOAuth2AuthorizationCodeFlow>(&network_);
    // One listener per sign-in, on a free port of the loopback address only.
    auto* listener = new QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, 0, flow.get());
    if (!listener->isListening()) {
        throw SessionError::serverError(kRefused);
    }
    flow->setReplyHandler(listener);
    flow->setAuthorizationUrl(settings->authorizationEndpoint);
    flow->setAccessTokenUrl(settings->tokenEndpoint);
    flow->setClientIdentifier(clientId);
    if (!settings->clientSecret.empty()) {
        flow->setClientIdentifierSharedKey(QString::fromStdString(settings->clientSecret));
    }
    flow->setScope(QStringLiteral("openid email profile"));

    const QByteArray verifier = makeVerifier();
    const QByteArray challenge = challengeOf(verifier);
    flow->setModifyParametersFunction(
        [verifier, challenge](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters) {
            if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                parameters->insert(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
                parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
            } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                parameters->insert(QStringLiteral("code_verifier"), QString::fromLatin1(verifier));
            }
        });

    // The state sent, as the browser will carry it back.
    auto sentState = std::make_shared<QString>();
    QObject::connect(
        flow.get(), &QAbstractOAuth::authorizeWithBrowser, result, [this, sentState, result](const QUrl& url) {
            *sentState = QUrlQuery(url).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
            QST_LOG_INFO("Google sign-in continues in the browser");
            if (!openBrowser_ || !openBrowser_(url)) {
                result->fail(kRefused);
            }
        });
    // The browser's answer, checked before the flow takes its code.
    QObject::connect(listener, &QAbstractOAuthReplyHandler::callbackReceived, result,
        [sentState, result](const QVariantMap& values) {
            if (values.contains(QStringLiteral("error"))) {
                QST_LOG_WARNING("Google sign-in refused in the browser: {}",
                    values.value(QStringLiteral("error")).toString().toStdString());
                result->fail(kRefused);
                return;
            }
            if (sentState->isEmpty() || values.value(QStringLiteral("state")).toString() != *sentState) {
                QST_LOG_WARNING("Google sign-in answer refused: its state is not the one sent");
                result->fail(kUntrusted);
            }
        });
    QObject::connect(
        flow.get(), &QAbstractOAuth2::error, result, [result](const QString& error, const QString&, const QUrl&) {
            QST_LOG_WARNING("Google sign-in failed: {}", error.toStdString());
            result->fail(kRefused);
        });
    QOAuth2AuthorizationCodeFlow* rawFlow = flow.get();
    QObject::connect(flow.get(), &QAbstractOAuth::granted, result, [rawFlow, result, clientId] {
        const QByteArray idToken = rawFlow->extraTokens().value(QStringLiteral("id_token")).toString().toUtf8();
        const std::optional<QVariantMap> claims = idTokenClaims(idToken);
        if (!claims) {
            QST_LOG_WARNING("Google sign-in gave no readable ID token");
            result->fail(kUntrusted);
            return;
        }
        const QVariant audience = claims->value(QStringLiteral("aud"));
        const bool forUs = audience.toString() == clientId || audience.toStringList().contains(clientId);
        if (!forUs) {
            QST_LOG_WARNING("Google sign-in answer refused: the ID token is meant for another client");
            result->fail(kUntrusted);
            return;
        }
        GoogleUser user;
        user.userId = claims->value(QStringLiteral("sub")).toString().toStdString();
        user.email = claims->value(QStringLiteral("email")).toString().toStdString();
        if (claims->contains(QStringLiteral("given_name"))) {
            user.givenName = claims->value(QStringLiteral("given_name")).toString().toStdString();
        }
        if (claims->contains(QStringLiteral("family_name"))) {
            user.familyName = claims->value(QStringLiteral("family_name")).toString().toStdString();
        }
        user.idToken = idToken.toStdString();
        user.accessToken = rawFlow->token().toStdString();
        result->succeed(std::move(user));
    });

    QPointer<Outcome> guard(result);
    const Scheduler::Token timeout = scheduler_.schedule(settings->timeout, [guard] {
        if (guard) {
            QST_LOG_WARNING("Google sign-in timed out: no answer from the browser");
            guard->fail(kTimedOut);
        }
    });
    flow->grant();
    if (!result->done) {
        co_await qCoro(result, &Outcome::finished);
    }
    scheduler_.cancel(timeout);
    // The listener closes with the flow.
    flow.reset();
    if (result->failure) {
        throw SessionError::serverError(*result->failure);
    }
    std::optional<GoogleUser> user = std::move(result->user);
    co_return user;
}

} // namespace qst

#include "BrowserGoogleSignInClient.moc"
