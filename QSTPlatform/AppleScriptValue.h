#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace qst {

// The result of a script, as the scripting host hands it back: the same value read in the forms
// a caller may want. A form the value cannot be read in is absent.
struct AppleScriptValue {
    // The value as text; none when it has no text form (a list, a missing value, no result).
    std::optional<QString> text;
    // The value as a 32-bit integer; none when it cannot be read as one.
    std::optional<qint32> integer;
    // The items of a list value, in order; empty for an empty list and for any other value.
    std::vector<AppleScriptValue> items;

    bool operator==(const AppleScriptValue&) const = default;
};

} // namespace qst
