#include "QSTNetwork/EnvFetcher.h"

#include "QSTNetwork/ApiEnv.h"
#include "QSTNetwork/Bundle.h"
#include "QSTNetwork/ConsolePrinter.h"
#include "QSTNetwork/DeleteLater.h"
#include "QSTNetwork/EndpointUrl.h"
#include "QSTNetwork/EnvModel.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <iostream>

namespace qst {

namespace {

constexpr std::string_view kFailure = "❌ Unable to fetch network environment. ";

} // namespace

EnvFetcher::EnvFetcher(QNetworkAccessManager* session) : EnvFetcher(session, std::cout)
{
}

EnvFetcher::EnvFetcher(QNetworkAccessManager* session, std::ostream& out)
    : ownedSession_(session ? nullptr : std::make_unique<QNetworkAccessManager>()),
      session_(session ? session : ownedSession_.get()),
      out_(out)
{
}

EnvFetcher::~EnvFetcher() = default;

EnvFetcher& EnvFetcher::shared()
{
    static EnvFetcher* const fetcher = new EnvFetcher();
    return *fetcher;
}

QCoro::Task<std::string> EnvFetcher::fetchEnvironment()
{
    ConsolePrinter printer(out_);
    const QUrl url = endpointUrl(apiEnvBaseUrl(ApiEnv::stage) + std::string(kPath));
    if (url.isEmpty()) {
        co_return std::string(kFallbackEnvironment);
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("x-client-platform", "ios");
    request.setRawHeader("x-client-version", QByteArray::fromStdString(Bundle::main().versionString()));
    printer.request(request, std::nullopt);

    std::unique_ptr<QNetworkReply, DeleteLater> reply(session_->get(request));
    co_await reply.get();

    const QNetworkReply::NetworkError error = reply->error();
    const bool transportFailure = static_cast<int>(error) >= 1 && static_cast<int>(error) < 200;
    if (transportFailure || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        printer.line(std::string(kFailure) + reply->errorString().toStdString());
        co_return std::string(kFallbackEnvironment);
    }
    const QByteArray bytes = reply->readAll();

    printer.line("Response is:");
    printer.json(bytes);

    std::optional<std::string> env;
    try {
        env = decodeJson<EnvModel>(bytes).env;
    } catch (const JsonDecodeError& decodeError) {
        printer.line(std::string(kFailure) + decodeError.what());
    }
    co_return env.value_or(std::string(kFallbackEnvironment));
}

} // namespace qst
