#pragma once

#include "QSTPlatform/AccessibilityElement.h"
#include "QSTPlatform/AccessibilityResult.h"
#include "QSTPlatform/AccessibilityStatus.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace qst {

// Reads what other applications show through their accessibility trees. Names of roles and
// subroles are those of the macOS accessibility API ("AXWindow", "AXStaticText", "AXScrollBar",
// ...); a reader for another system translates its own roles to them.
//
// Every read is a synchronous request to the application that owns the element; none is retried
// and none sets a time-out of its own. Main thread only.
class AccessibilityReader {
public:
    virtual ~AccessibilityReader();

    // The element of the application that runs as process `processIdentifier`. Always made; when
    // the process has no accessibility server, reads of it and below it fail.
    virtual AccessibilityElement applicationElement(qint64 processIdentifier) = 0;

    // Sets the application's manual-accessibility switch ("AXManualAccessibility"), which asks
    // applications that build their tree only for assistive technology to build it now.
    virtual AccessibilityStatus setManualAccessibility(const AccessibilityElement& application, bool enabled) = 0;

    // The application's windows ("AXWindows").
    virtual AccessibilityResult<QList<AccessibilityElement>> windows(const AccessibilityElement& application) = 0;

    // The element's role ("AXRole"), such as "AXTextField".
    virtual AccessibilityResult<QString> role(const AccessibilityElement& element) = 0;

    // The element's subrole ("AXSubrole"). A password field has the role "AXTextField" and the
    // subrole "AXSecureTextField".
    virtual AccessibilityResult<QString> subrole(const AccessibilityElement& element) = 0;

    // The element's value ("AXValue") as plain text.
    virtual AccessibilityResult<QString> value(const AccessibilityElement& element) = 0;

    // The element's title ("AXTitle").
    virtual AccessibilityResult<QString> title(const AccessibilityElement& element) = 0;

    // The element's description ("AXDescription").
    virtual AccessibilityResult<QString> description(const AccessibilityElement& element) = 0;

    // The address of the page that a web area ("AXWebArea") shows ("AXURL"). Other elements have
    // none.
    virtual AccessibilityResult<QString> url(const AccessibilityElement& element) = 0;

    // The element's children ("AXChildren"), in order. A list that holds anything but elements
    // gives no value.
    virtual AccessibilityResult<QList<AccessibilityElement>> children(const AccessibilityElement& element) = 0;

    // The element of the application that has the keyboard focus ("AXFocusedUIElement").
    virtual AccessibilityResult<AccessibilityElement> focusedElement(const AccessibilityElement& application) = 0;

    // The window-list number (see Workspace) of the window that a window element stands for.
    virtual AccessibilityResult<quint32> windowNumber(const AccessibilityElement& window) = 0;
};

} // namespace qst
