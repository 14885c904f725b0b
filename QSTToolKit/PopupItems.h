#pragma once

#include <QObject>
#include <QQuickItem>

namespace qst {

// Whether `item` lies inside `ancestor` (or is it).
inline bool liesWithin(const QQuickItem* item, const QQuickItem* ancestor)
{
    for (; item; item = item->parentItem()) {
        if (item == ancestor) {
            return true;
        }
    }
    return false;
}

// Whether `key` is Shift, Control, Alt or the like: held for another key or a click, it acts on
// nothing itself.
inline bool isModifierKey(int key)
{
    return (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) || (key >= Qt::Key_Super_L && key <= Qt::Key_Super_R)
        || key == Qt::Key_AltGr;
}

// The popup (the QML Popup object) that `item` is the item of, if it is one: a popup's item is
// the parent item of the popup's content item, and the popup is its QObject parent.
inline QObject* popupOf(const QQuickItem* item)
{
    QObject* popup = item ? item->parent() : nullptr;
    if (!popup || qobject_cast<QQuickItem*>(popup) || popup->metaObject()->indexOfSignal("aboutToShow()") < 0
        || popup->metaObject()->indexOfProperty("modal") < 0) {
        return nullptr;
    }
    auto* content = popup->property("contentItem").value<QQuickItem*>();
    return content && content->parentItem() == item ? popup : nullptr;
}

} // namespace qst
