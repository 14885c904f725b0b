#pragma once

#include <QUrl>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace qst {

// An endpoint text as a URL: a valid absolute http(s) URL with a host, or an empty QUrl, which
// every network operation refuses with URLError::badURL before anything is sent.
QUrl endpointUrl(std::string_view text);

// The URL of an endpoint text; fails with URLError::badURL when the text does not form one, before
// anything is built or sent.
QUrl requireEndpointUrl(std::string_view text);

// A parametrised endpoint: the current environment's base URL, `path`, then each parameter as one
// percent-encoded path segment ("/" + segment). No value when a parameter is refused by pathSegment.
std::optional<std::string> endpointWithSegments(
    std::string_view path, std::initializer_list<std::string_view> segments);

// `value` made safe to stand as one path segment: every byte outside the unreserved characters
// (letters, digits, "-", ".", "_", "~") is percent-encoded, so that no value can add segments,
// a query or a fragment. No value for an empty text or for "." and "..", which would change the
// path; callers then fail with badURL.
std::optional<std::string> pathSegment(std::string_view value);

} // namespace qst
