#include "QSTNetwork/EndpointUrl.h"

#include "QSTNetwork/NetworkClient.h"
#include "QSTNetwork/URLError.h"

#include <QString>

namespace qst {

QUrl endpointUrl(std::string_view text)
{
    const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        return {};
    }
    return url;
}

QUrl requireEndpointUrl(std::string_view text)
{
    QUrl url = endpointUrl(text);
    if (url.isEmpty()) {
        throw URLError::badURL();
    }
    return url;
}

std::optional<std::string> endpointWithSegments(std::string_view path, std::initializer_list<std::string_view> segments)
{
    std::string text = apiEnvBaseUrl(NetworkClient::apiEnv());
    text += path;
    for (const auto segment : segments) {
        const auto encoded = pathSegment(segment);
        if (!encoded) {
            return std::nullopt;
        }
        if (text.empty() || text.back() != '/') {
            text += '/';
        }
        text += *encoded;
    }
    return text;
}

std::optional<std::string> pathSegment(std::string_view value)
{
    if (value.empty() || value == "." || value == "..") {
        return std::nullopt;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (unreserved) {
            result += c;
        } else {
            result += '%';
            result += kHex[byte >> 4];
            result += kHex[byte & 0x0F];
        }
    }
    return result;
}

} // namespace qst
