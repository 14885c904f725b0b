#pragma once

#include <QUrl>

#include <functional>

namespace qst {

// Opens a link with the user's default handler (browser, mail program); false when nothing could
// be asked to open it. Screens take one so that tests see what would be opened.
using UrlOpener = std::function<bool(const QUrl&)>;

// The desktop's default handlers (QDesktopServices).
UrlOpener systemUrlOpener();

} // namespace qst
