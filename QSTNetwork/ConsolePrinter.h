#pragma once

#include <QByteArray>
#include <QNetworkRequest>

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qst {

// The lines that the environment fetcher and the older activity client write to standard output.
// Nothing secret is printed: the "Authorization" header's value is masked, and every line passes
// the SecretRedactor with the secrets the caller knows (the access token it sent).
class ConsolePrinter {
public:
    explicit ConsolePrinter(std::ostream& out, std::vector<std::string> knownSecrets = {});

    void line(std::string_view text);

    // "Request is:", the URL, the header fields on one line, and the body when it is UTF-8 text.
    void request(const QNetworkRequest& request, const std::optional<QByteArray>& body);

    // The bytes as JSON again, pretty-printed with sorted keys. Nothing is printed, and false
    // returned, unless they are a JSON object or array that prints as UTF-8 text.
    bool json(const QByteArray& bytes);

private:
    std::ostream& out_;
    std::vector<std::string> knownSecrets_;
};

} // namespace qst
