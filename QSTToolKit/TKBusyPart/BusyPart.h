#pragma once

#include "QSTToolKit/WindowKeyWatch.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace qst {

// A part of a page that waits for its work (a save, a reload of the rules, a sign-in) while
// `busy`. Its controls stay as they are for Qt Quick, shown, enabled and in its focus chain (the
// one with the focus keeps it, with its ring), and are inert meanwhile: no click, key or action of
// assistive technology presses them (AccessibleQuickItems asks holds()), and assistive technology
// hears them busy. Its text inputs take no text by any road meanwhile: they are read-only while the
// part waits, which the keys, assistive technology's editing (TextInputAccessible) and input methods
// honour, and drop any input method event that still reaches them; they take text again, with
// their cursor and selection as they were, once no part around them waits. Tab and Shift+Tab go on from them, and over
// them from elsewhere, to the next control of Qt Quick's chain that does not wait; Escape goes on to what holds the
// part (a sheet decides what it does). The look of the wait is the page's, drawn over the part (TKBusyPart).
class BusyPart : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ isBusy WRITE setBusy NOTIFY busyChanged)

public:
    explicit BusyPart(QQuickItem* parent = nullptr);

    bool isBusy() const { return busy_; }
    void setBusy(bool busy);

    // Whether `item` lies in a part that waits.
    static bool holds(const QQuickItem* item);
    // Moves the focus from `from` for Tab (Shift+Tab) to the next control that does not wait (nor
    // lies under a banner, BannerCover); none: it stays.
    static void tabOn(QQuickItem* from, bool forward);

signals:
    void busyChanged();

protected:
    bool childMouseEventFilter(QQuickItem* item, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void touchEvent(QTouchEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Watches the keys of `window`, the part's, while the part waits.
    void watchKeys(QQuickWindow* window);
    void announce();
    // Makes the part's text inputs read-only while it waits (`hold`); once it is done, gives back
    // those that a waiting part made so and no other part around them holds.
    void holdText(bool hold);

    bool busy_ = false;
    WindowKeyWatch keys_ { this };
};

} // namespace qst
