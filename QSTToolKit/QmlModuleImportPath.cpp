#include "QSTToolKit/QmlModuleImportPath.h"

#include <QQmlEngine>

namespace qst {

void addQmlModuleImportPath(QQmlEngine& engine)
{
    const QString path = QStringLiteral("qrc:/");
    if (!engine.importPathList().contains(path)) {
        engine.addImportPath(path);
    }
}

} // namespace qst
