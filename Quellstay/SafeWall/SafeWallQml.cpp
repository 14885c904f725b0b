#include "Quellstay/SafeWall/SafeWallQml.h"

#include "Quellstay/SafeWall/BlockActionNavigationFlow.h"
#include "Quellstay/SafeWall/ConfigureSafeWallViewModel.h"
#include "Quellstay/SafeWall/PartnerApprovalViewModel.h"
#include "Quellstay/SafeWall/TimerViewModel.h"

#include "QSTToolKit/ToolKitQml.h"

#include <QQmlEngine>

namespace qst {

void installSafeWall(QQmlEngine& engine)
{
    static const bool registered = [] {
        const char* uri = "Quellstay.SafeWall";
        const QString reason = QStringLiteral("made by the application and handed to the pages");
        qmlRegisterUncreatableType<BlockActionNavigationFlow>(uri, 1, 0, "BlockActionNavigationFlow", reason);
        qmlRegisterUncreatableType<TimerViewModel>(uri, 1, 0, "TimerViewModel", reason);
        qmlRegisterUncreatableType<PartnerApprovalViewModel>(uri, 1, 0, "PartnerApprovalViewModel", reason);
        qmlRegisterUncreatableType<ConfigureSafeWallViewModel>(uri, 1, 0, "ConfigureSafeWallViewModel", reason);
        return true;
    }();
    (void)registered;
    installToolKit(engine);
}

} // namespace qst
