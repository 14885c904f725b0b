#pragma once

#include <QString>

namespace qst {

// One element of another application's accessibility tree (an application, a window, a control,
// a piece of text), as an AccessibilityReader names it: the accessibility server that holds it
// and the element's path within that server. Only the reader that made it gives meaning to
// either text; callers keep elements and hand them back.
struct AccessibilityElement {
    QString server;
    QString path;

    bool operator==(const AccessibilityElement&) const = default;
};

} // namespace qst
