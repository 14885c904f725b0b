#include "QSTToolKit/QmlModuleImportPath.h"

#include "QSTToolKit/AccessibleQuickItems.h"
#include "QSTToolKit/BorderedTextField/TextInputAccessible.h"

#include <QQmlEngine>

namespace qst {

void addQmlModuleImportPath(QQmlEngine& engine)
{
    installTextInputAccessibility();
    // After the text inputs' own: asked first, it wraps theirs too.
    AccessibleQuickItems::install();
    const QString path = QStringLiteral("qrc:/");
    if (!engine.importPathList().contains(path)) {
        engine.addImportPath(path);
    }
}

} // namespace qst
