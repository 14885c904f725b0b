#include "QSTToolKit/QmlModuleImportPath.h"

#include "QSTToolKit/AccessibleQuickItems.h"

#include <QQmlEngine>

namespace qst {

void addQmlModuleImportPath(QQmlEngine& engine)
{
    AccessibleQuickItems::install();
    const QString path = QStringLiteral("qrc:/");
    if (!engine.importPathList().contains(path)) {
        engine.addImportPath(path);
    }
}

} // namespace qst
