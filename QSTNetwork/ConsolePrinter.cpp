#include "QSTNetwork/ConsolePrinter.h"

#include "QSTShared/Json.h"
#include "QSTShared/SecretRedactor.h"

#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include <ostream>

namespace qst {

namespace {

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

ConsolePrinter::ConsolePrinter(std::ostream& out, std::vector<std::string> knownSecrets)
    : out_(out), knownSecrets_(std::move(knownSecrets))
{
}

void ConsolePrinter::line(std::string_view text)
{
    out_ << SecretRedactor::redacted(text, knownSecrets_) << '\n';
    out_.flush();
}

void ConsolePrinter::request(const QNetworkRequest& request, const std::optional<QByteArray>& body)
{
    line("Request is:");
    line(request.url().toString(QUrl::FullyEncoded).toStdString());

    std::string headers = "[";
    bool first = true;
    for (const QByteArray& name : request.rawHeaderList()) {
        if (!first) {
            headers += ", ";
        }
        first = false;
        headers += name.toStdString() + ": ";
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0) {
            headers += SecretRedactor::kMask;
        } else {
            headers += request.rawHeader(name).toStdString();
        }
    }
    headers += "]";
    line(headers);

    if (body && isUtf8(*body)) {
        line(body->toStdString());
    }
}

bool ConsolePrinter::json(const QByteArray& bytes)
{
    try {
        checkJsonNesting(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const JsonDecodeError&) {
        return false;
    }
    const auto parsed = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_array())) {
        return false;
    }
    std::string text;
    try {
        text = parsed.dump(2);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    line(text);
    return true;
}

} // namespace qst
