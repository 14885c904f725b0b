#include "Quellstay/Shell/QmlEngineSetup.h"

#include "QSTToolKit/QmlModuleImportPath.h"
#include "Quellstay/Blocker/AppIconImageProvider.h"

#include <QQmlEngine>

namespace qst {

void setUpQmlEngine(QQmlEngine& engine)
{
    addQmlModuleImportPath(engine);
    if (!engine.imageProvider(QLatin1String(AppIconImageProvider::providerId))) {
        engine.addImageProvider(QLatin1String(AppIconImageProvider::providerId), new AppIconImageProvider);
    }
}

} // namespace qst
