#pragma once

namespace qst {

// How one request to an application's accessibility server went.
enum class AccessibilityStatus {
    // Answered.
    success,
    // A failure the server does not explain.
    failure,
    // The element no longer exists (its window closed, its application quit).
    invalidElement,
    // The application did not answer (busy, gone, or without an accessibility server).
    cannotComplete,
    // The element has no such attribute.
    attributeUnsupported,
    // The attribute exists but holds no value now.
    noValue,
    // This process may not read other applications' accessibility trees.
    apiDisabled,
    // The application does not implement the request.
    notImplemented,
};

} // namespace qst
