#include "Quellstay/SignIn/UrlOpener.h"

#include <QDesktopServices>

namespace qst {

UrlOpener systemUrlOpener()
{
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

} // namespace qst
