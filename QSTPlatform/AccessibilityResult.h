#pragma once

#include "QSTPlatform/AccessibilityStatus.h"

#include <optional>

namespace qst {

// One typed read of an accessibility attribute: how the request went, and the value when the
// attribute held one of type T. A successful request whose attribute held nothing, or a value of
// another type (a number where text was asked for, styled text, a list of something other than
// elements), gives `success` without a value.
template <typename T> struct AccessibilityResult {
    AccessibilityStatus status = AccessibilityStatus::failure;
    std::optional<T> value;

    bool operator==(const AccessibilityResult&) const = default;

    // The value, when the request succeeded and gave one.
    const T* get() const { return status == AccessibilityStatus::success && value ? &*value : nullptr; }

    // A read that gave no value, for the reason `why`.
    static AccessibilityResult failed(AccessibilityStatus why) { return { why, std::nullopt }; }
};

} // namespace qst
