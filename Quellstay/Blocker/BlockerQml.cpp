#include "Quellstay/Blocker/BlockerQml.h"

#include "Quellstay/Blocker/AddCustomRuleViewModel.h"
#include "Quellstay/Blocker/AppIconImageProvider.h"
#include "Quellstay/Blocker/BlockerDestination.h"
#include "Quellstay/Blocker/BlockerTabNavigationFlow.h"
#include "Quellstay/Blocker/BlockTabViewModel.h"
#include "Quellstay/Blocker/RuleWizardController.h"

#include "QSTToolKit/ToolKitQml.h"

#include <QQmlEngine>

namespace qst {

void installBlocker(QQmlEngine& engine)
{
    static const bool registered = [] {
        const char* uri = "Quellstay.Blocker.Models";
        const QString reason = QStringLiteral("made by the application and handed to the pages");
        qmlRegisterUncreatableMetaObject(BlockerDestination::staticMetaObject, uri, 1, 0, "BlockerDestination", reason);
        qmlRegisterUncreatableType<BlockerTabNavigationFlow>(uri, 1, 0, "BlockerTabNavigationFlow", reason);
        qmlRegisterUncreatableType<AddCustomRuleViewModel>(uri, 1, 0, "AddCustomRuleViewModel", reason);
        qmlRegisterUncreatableType<BlockTabViewModel>(uri, 1, 0, "BlockTabViewModel", reason);
        qmlRegisterUncreatableType<DayTimePickerModel>(uri, 1, 0, "DayTimePickerModel", reason);
        qmlRegisterUncreatableType<DurationPickerModel>(uri, 1, 0, "DurationPickerModel", reason);
        qmlRegisterUncreatableType<NumberOfTimesPickerModel>(uri, 1, 0, "NumberOfTimesPickerModel", reason);
        qmlRegisterUncreatableType<RuleWizardController>(uri, 1, 0, "RuleWizardController", reason);
        return true;
    }();
    (void)registered;
    if (!engine.imageProvider(QLatin1String(AppIconImageProvider::providerId))) {
        engine.addImageProvider(QLatin1String(AppIconImageProvider::providerId), new AppIconImageProvider);
    }
    installToolKit(engine);
}

} // namespace qst
