#include "Quellstay/SignIn/GoogleSignInSettings.h"

#include "QSTShared/Log.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

namespace qst {

bool GoogleSignInSettings::isAcceptableEndpoint(const QUrl& endpoint)
{
    if (!endpoint.isValid() || endpoint.host().isEmpty()) {
        return false;
    }
    if (endpoint.scheme() == QLatin1String("https")) {
        return true;
    }
    return endpoint.scheme() == QLatin1String("http") && QHostAddress(endpoint.host()).isLoopback();
}

std::optional<GoogleSignInSettings> GoogleSignInSettings::load(const QString& file)
{
    QFile input(file);
    if (!input.exists()) {
        QST_LOG_INFO("No hosted-services settings: Google sign-in is not available");
        return std::nullopt;
    }
    if (!input.open(QIODevice::ReadOnly)) {
        QST_LOG_ERROR("The hosted-services settings cannot be read: {}", input.errorString().toStdString());
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(input.readAll(), &parseError);
    if (!document.isObject()) {
        QST_LOG_ERROR("The hosted-services settings are not a JSON object: {}", parseError.errorString().toStdString());
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    GoogleSignInSettings settings;
    settings.clientId = object.value(QStringLiteral("clientId")).toString().toStdString();
    if (settings.clientId.empty()) {
        QST_LOG_INFO("No Google client ID in the hosted-services settings: Google sign-in is not available");
        return std::nullopt;
    }
    settings.clientSecret = object.value(QStringLiteral("clientSecret")).toString().toStdString();
    const auto endpoint = [&](const char* key, QUrl& target) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) {
            return true;
        }
        const QUrl url(value.toString());
        if (!isAcceptableEndpoint(url)) {
            QST_LOG_ERROR("The hosted-services setting \"{}\" is not an https address", key);
            return false;
        }
        target = url;
        return true;
    };
    if (!endpoint("googleAuthorizationEndpoint", settings.authorizationEndpoint)
        || !endpoint("googleTokenEndpoint", settings.tokenEndpoint)) {
        return std::nullopt;
    }
    return settings;
}

} // namespace qst
