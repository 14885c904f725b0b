#include "Quellstay/Main/MainQml.h"

#include "Quellstay/Blocker/BlockerQml.h"
#include "Quellstay/Main/BlockerDataSync.h"
#include "Quellstay/Main/ControlViewModel.h"
#include "Quellstay/Main/GateSheetModels.h"
#include "Quellstay/Main/HomeTabViewModel.h"
#include "Quellstay/Main/MainTabBarViewModel.h"
#include "Quellstay/SafeWall/SafeWallQml.h"
#include "Quellstay/You/YouQml.h"

#include <QQmlEngine>

namespace qst {

void installMain(QQmlEngine& engine)
{
    static const bool registered = [] {
        qmlRegisterTypesAndRevisions<MainTabBarViewModel, BlockerDataSync, HomeTabViewModel, ControlViewModel,
            GateSheetModels>("Quellstay.Main", 1);
        return true;
    }();
    (void)registered;
    installSafeWall(engine);
    installBlocker(engine);
    installYou(engine);
}

} // namespace qst
