#include "QSTNetwork/ApiEnv.h"

#include <QtGlobal>
#include <QUrl>

namespace qst {

std::string apiEnvRawValue(ApiEnv env)
{
    switch (env) {
    case ApiEnv::prod:
        return "https://api.quellstay.com";
    case ApiEnv::dev:
        return "https://api.dev.quellstay.com";
    case ApiEnv::stage:
        return "https://api.stage.quellstay.com";
    }
    return {};
}

std::optional<ApiEnv> apiEnvFromRawValue(std::string_view text)
{
    for (const auto env : { ApiEnv::prod, ApiEnv::dev, ApiEnv::stage }) {
        if (apiEnvRawValue(env) == text) {
            return env;
        }
    }
    return std::nullopt;
}

std::string apiEnvDisplayName(ApiEnv env)
{
    switch (env) {
    case ApiEnv::prod:
        return "Prod";
    case ApiEnv::dev:
        return "Dev";
    case ApiEnv::stage:
        return "Stage";
    }
    return {};
}

std::string apiEnvCaseName(ApiEnv env)
{
    switch (env) {
    case ApiEnv::prod:
        return "prod";
    case ApiEnv::dev:
        return "dev";
    case ApiEnv::stage:
        return "stage";
    }
    return {};
}

std::string apiEnvBaseUrl(ApiEnv env)
{
    const QByteArray name(kApiBaseUrlVariable.data(), static_cast<qsizetype>(kApiBaseUrlVariable.size()));
    QString value = qEnvironmentVariable(name.constData());
    while (value.endsWith(QLatin1Char('/'))) {
        value.chop(1);
    }
    if (!value.isEmpty()) {
        const QUrl url(value, QUrl::StrictMode);
        const bool usable = url.isValid() && !url.host().isEmpty()
            && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
            && url.query().isEmpty() && url.fragment().isEmpty();
        if (usable) {
            return value.toStdString();
        }
        qWarning("%s is not an http(s) base URL; using the built-in one", name.constData());
    }
    return apiEnvRawValue(env);
}

} // namespace qst
