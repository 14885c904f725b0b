#include "Quellstay/You/YouQml.h"

#include "Quellstay/SafeWall/SafeWallQml.h"
#include "Quellstay/You/AboutViewModel.h"
#include "Quellstay/You/DataUseRowListModel.h"
#include "Quellstay/You/ManageDevicesViewModel.h"
#include "Quellstay/You/PartnersListViewModel.h"
#include "Quellstay/You/YouTabDestination.h"
#include "Quellstay/You/YouTabNavigationFlow.h"

#include <QQmlEngine>

namespace qst {

void installYou(QQmlEngine& engine)
{
    static const bool registered = [] {
        const char* uri = "Quellstay.You.Models";
        const QString reason = QStringLiteral("made by the application and handed to the pages");
        qmlRegisterUncreatableMetaObject(YouTabDestination::staticMetaObject, uri, 1, 0, "YouTabDestination", reason);
        // The tab makes a new flow each time it is shown.
        qmlRegisterType<YouTabNavigationFlow>(uri, 1, 0, "YouTabNavigationFlow");
        qmlRegisterType<DataUseRowListModel>(uri, 1, 0, "DataUseRowListModel");
        qmlRegisterUncreatableType<AboutViewModel>(uri, 1, 0, "AboutViewModel", reason);
        qmlRegisterUncreatableType<ManageDevicesViewModel>(uri, 1, 0, "ManageDevicesViewModel", reason);
        qmlRegisterUncreatableType<PartnersListViewModel>(uri, 1, 0, "PartnersListViewModel", reason);
        return true;
    }();
    (void)registered;
    installSafeWall(engine);
}

} // namespace qst
