#include "QSTToolKit/ToolKitQml.h"

#include "QSTToolKit/BorderedTextField/BorderedTextFieldBorder.h"
#include "QSTToolKit/CustomTabBar/CustomTabBarModel.h"
#include "QSTToolKit/Extensions/ErrorAlertPresenter.h"
#include "QSTToolKit/TKBanner/TKBannerPresenter.h"
#include "QSTToolKit/TKColorQml.h"
#include "QSTToolKit/TKFontQml.h"
#include "QSTToolKit/TKImageQml.h"
#include "QSTToolKit/TKWindowHeader/WindowHeaderActions.h"

#include <QQmlEngine>

namespace qst {

void installToolKit(QQmlEngine& engine)
{
    static const bool registered = [] {
        qmlRegisterSingletonType<TKColorQml>(
            "QSTToolKit", 1, 0, "TKColor", [](QQmlEngine*, QJSEngine*) -> QObject* { return new TKColorQml; });
        qmlRegisterSingletonType<TKFontQml>(
            "QSTToolKit", 1, 0, "TKFont", [](QQmlEngine*, QJSEngine*) -> QObject* { return new TKFontQml; });
        qmlRegisterSingletonType<TKImageQml>(
            "QSTToolKit", 1, 0, "TKImage", [](QQmlEngine*, QJSEngine*) -> QObject* { return new TKImageQml; });
        qmlRegisterType<TKBannerPresenter>("QSTToolKit", 1, 0, "TKBannerPresenter");
        qmlRegisterType<ErrorAlertPresenter>("QSTToolKit", 1, 0, "ErrorAlertPresenter");
        qmlRegisterType<WindowHeaderActions>("QSTToolKit", 1, 0, "WindowHeaderActions");
        qmlRegisterType<BorderedTextFieldBorder>("QSTToolKit", 1, 0, "BorderedTextFieldBorder");
        qmlRegisterType<CustomTabBarModel>("QSTToolKit", 1, 0, "CustomTabBarModel");
        return true;
    }();
    (void)registered;
    // The module's qmldir and controls are resources under this path.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace qst
