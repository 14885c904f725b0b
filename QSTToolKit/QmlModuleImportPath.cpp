#include "QSTToolKit/QmlModuleImportPath.h"

#include "QSTToolKit/BorderedTextField/TextInputAccessible.h"

#include <QQmlEngine>

namespace qst {

void addQmlModuleImportPath(QQmlEngine& engine)
{
    installTextInputAccessibility();
    const QString path = QStringLiteral("qrc:/");
    if (!engine.importPathList().contains(path)) {
        engine.addImportPath(path);
    }
}

} // namespace qst
