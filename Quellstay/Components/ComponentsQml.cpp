#include "Quellstay/Components/ComponentsQml.h"

#include "QSTToolKit/ToolKitQml.h"
#include "Quellstay/Components/BorderlessWindow.h"

#include <QQmlEngine>

namespace qst {

void installComponents(QQmlEngine& engine)
{
    static const bool registered = [] {
        qmlRegisterType<BorderlessWindow>("Quellstay.Components", 1, 0, "BorderlessWindow");
        return true;
    }();
    (void)registered;
    installToolKit(engine);
}

} // namespace qst
