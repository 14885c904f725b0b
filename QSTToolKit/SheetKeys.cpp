#include "QSTToolKit/SheetKeys.h"

#include "QSTToolKit/ModalGuard.h"

#include <QQuickItem>

namespace qst {

bool SheetKeys::pressFocused(QQuickItem* item) const
{
    if (!item || !item->isVisible() || !item->isEnabled() || item->metaObject()->indexOfSignal("clicked()") < 0) {
        return false;
    }
    return QMetaObject::invokeMethod(item, "clicked");
}

bool SheetKeys::keysActedLast(QQuickItem* item) const
{
    const ModalGuard* guard = item ? ModalGuard::of(item->window()) : nullptr;
    return guard && guard->keysActedLast();
}

} // namespace qst
