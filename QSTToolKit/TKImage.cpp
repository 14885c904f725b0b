#include "QSTToolKit/TKImage.h"

#include "QSTShared/Log.h"

#include <QFile>

namespace qst {

QUrl TKImage::url(QStringView name)
{
    // A name is one file name: no folders, nothing outside the icons.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) {
        QST_LOG_ERROR("No image is named {:?}", name.toString());
        return QUrl();
    }
    for (const QLatin1String suffix : { QLatin1String(".svg"), QLatin1String(".png") }) {
        const QString path = QStringLiteral(":/Resources/icons/") + name.toString() + suffix;
        if (QFile::exists(path)) {
            return QUrl(QStringLiteral("qrc") + path);
        }
    }
    QST_LOG_ERROR("No image is named {:?}", name.toString());
    return QUrl();
}

} // namespace qst
