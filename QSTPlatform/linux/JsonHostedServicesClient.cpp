#include "QSTPlatform/linux/JsonHostedServicesClient.h"

#include "QSTShared/Log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace qst {

QString JsonHostedServicesClient::defaultSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Quellstay/hosted-services.json");
}

JsonHostedServicesClient::JsonHostedServicesClient(QString settingsFile) : settingsFile_(std::move(settingsFile))
{
}

void JsonHostedServicesClient::configure()
{
    clientId_.reset();
    QFile file(settingsFile_);
    if (!file.exists()) {
        QST_LOG_INFO("No hosted-services settings at {}: Google sign-in is unavailable", settingsFile_);
        return;
    }
    // The file is a few lines; a larger one is not ours.
    constexpr qint64 kMaximumSize = 64 * 1024;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumSize) {
        QST_LOG_ERROR("The hosted-services settings at {} cannot be read", settingsFile_);
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaximumSize), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        QST_LOG_ERROR("The hosted-services settings at {} are not a JSON object: {}", settingsFile_,
            error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("another JSON value"));
        return;
    }
    const QJsonValue clientId = document.object().value(QStringLiteral("clientId"));
    if (clientId.isUndefined() || clientId.isNull()) {
        QST_LOG_INFO(
            "The hosted-services settings at {} name no client ID: Google sign-in is unavailable", settingsFile_);
        return;
    }
    if (!clientId.isString() || clientId.toString().trimmed().isEmpty()) {
        QST_LOG_ERROR("The hosted-services settings at {} have a \"clientId\" that is not a text", settingsFile_);
        return;
    }
    clientId_ = clientId.toString().trimmed().toStdString();
    QST_LOG_INFO("Hosted services configured from {}", settingsFile_);
}

std::optional<std::string> JsonHostedServicesClient::defaultClientId() const
{
    return clientId_;
}

} // namespace qst
