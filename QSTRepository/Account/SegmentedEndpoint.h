#pragma once

#include "QSTNetwork/EndpointUrl.h"
#include "QSTNetwork/URLError.h"

#include <QUrl>

#include <optional>
#include <string>

namespace qst {

// The URL of an endpoint text built with values in its path; fails with URLError::badURL, before
// anything is sent, when a value could not stand as a path segment (no text) or the text does not
// form a URL.
inline QUrl requireSegmentedUrl(const std::optional<std::string>& text)
{
    if (!text) {
        throw URLError::badURL();
    }
    return requireEndpointUrl(*text);
}

} // namespace qst
