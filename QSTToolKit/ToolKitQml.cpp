#include "QSTToolKit/ToolKitQml.h"

#include "QSTToolKit/TKColorQml.h"
#include "QSTToolKit/TKFontQml.h"

#include <QQmlEngine>

namespace qst {

void installToolKit(QQmlEngine& engine)
{
    static const bool registered = [] {
        qmlRegisterSingletonType<TKColorQml>(
            "QSTToolKit", 1, 0, "TKColor", [](QQmlEngine*, QJSEngine*) -> QObject* { return new TKColorQml; });
        qmlRegisterSingletonType<TKFontQml>(
            "QSTToolKit", 1, 0, "TKFont", [](QQmlEngine*, QJSEngine*) -> QObject* { return new TKFontQml; });
        return true;
    }();
    (void)registered;
    // The module's qmldir and controls are resources under this path.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace qst
