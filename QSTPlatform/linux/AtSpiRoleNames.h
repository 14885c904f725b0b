#pragma once

#include <QString>
#include <QtGlobal>

namespace qst::atspi {

// What the readers make of an AT-SPI role (AtspiRole, see AtSpiProtocol.h).

// The name of the macOS accessibility API for the role: "AXWindow" for a frame or a dialog,
// "AXTextField" for an entry or a password field, "AXWebArea" for a page, and so on. Roles without
// a counterpart of their own are groups ("AXGroup").
QString roleName(quint32 role);

// A page: a browser's document ("document web" or "document frame").
bool isPageRole(quint32 role);

// A frame: an element that holds a document (a browser's tab, an iframe), "internal frame".
bool isFrameRole(quint32 role);

} // namespace qst::atspi
