#include "QSTShared/DataFolder.h"

#include "QSTShared/SharedStrings.h"

#include <QDir>
#include <QStandardPaths>

namespace qst {

QString DataFolder::path()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        return QString();
    }
    return QDir(base).filePath(QString::fromUtf8(
        SharedStrings::appFolderName.data(), static_cast<qsizetype>(SharedStrings::appFolderName.size())));
}

} // namespace qst
