#include "QSTToolKit/SheetKeys.h"

#include <QQuickItem>

namespace qst {

bool SheetKeys::pressFocused(QQuickItem* item) const
{
    if (!item || !item->isVisible() || !item->isEnabled() || item->metaObject()->indexOfSignal("clicked()") < 0) {
        return false;
    }
    return QMetaObject::invokeMethod(item, "clicked");
}

} // namespace qst
