#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>

class QQuickWindow;

namespace qst {

// Keeps what lies behind an open popup out of reach. While a modal popup (a sheet, a dialog, an
// alert, a drop-down list) shows in a window, everything else in the window is disabled: the page
// behind it and every popup below it. A disabled item takes no mouse or keyboard input, cannot
// take the focus and tells assistive technology that it is disabled; its press action does
// nothing (the toolkit's buttons press only while enabled). Closing the popup gives back what it
// took. A popup that completes what is typed into a field names the field in its property
// "usableBehind": the field stays usable, everything else behind is disabled. Main thread only.
//
//   ModalGuard::install(window);   // once per window; later calls do nothing
class ModalGuard : public QObject {
    Q_OBJECT

public:
    // The window's guard, made (as a child of the window) on the first call.
    static ModalGuard* install(QQuickWindow* window);

    // The popup item on top, which alone is enabled; none while no modal popup shows.
    QQuickItem* topmost() const { return topmost_; }

private:
    explicit ModalGuard(QQuickWindow* window);

    void watchContent();
    void watchOverlay(QQuickItem* overlay);
    void watchPopups();
    void restore();
    bool isModalPopupShowing(const QQuickItem* item) const;

private slots:
    void update();
    void popupOpens();
    void popupCloses();

private:
    QQuickWindow* window_;
    QPointer<QQuickItem> overlay_;
    QPointer<QQuickItem> topmost_;
    // What this guard disabled, to enable again.
    QList<QPointer<QQuickItem>> disabled_;
    QList<QMetaObject::Connection> overlayConnections_;
    QSet<const QQuickItem*> watched_;
    // The popups that started to close and have not opened again since.
    QSet<const QObject*> closing_;
};

} // namespace qst
