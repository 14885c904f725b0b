#pragma once

#include <QPointer>
#include <QPointF>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>
#include <QtQml/qqmlregistration.h>

class QPropertyAnimation;

namespace qst {

// Shows content in a borderless child window pinned to the item it is placed in: the anchor
// item, which takes the size and place of its parent (anchors.fill: parent). The rule wizard
// shows its suggestions under its search field this way:
//
//   BorderlessWindow {
//       anchors.fill: parent
//       isVisible: wizard.showsSuggestions
//       onIsVisibleChanged: wizard.showsSuggestions = isVisible
//       behavior: BorderlessWindow.Semitransient
//       anchor: Qt.point(0, 1)          // the anchor item's bottom-left corner...
//       windowAnchor: Qt.point(0, 0)    // ...holds the child window's top-left corner
//       windowOffset: Qt.point(0, 8)    // 8 points lower
//       content: Component { SuggestionList { } }
//   }
//
// The child window takes the size of its content; placement never resizes it. It stays above
// the anchor item's window, hides while the application is inactive (without changing
// isVisible), and fades out over 0.1 s when isVisible turns false. Main thread only.
class BorderlessWindow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Whether the child window is wanted on screen. A click that dismisses the child window sets
    // it to false (bind it back with onIsVisibleChanged).
    Q_PROPERTY(bool isVisible READ wantsWindow WRITE setWantsWindow NOTIFY isVisibleChanged)
    Q_PROPERTY(Behavior behavior READ behavior WRITE setBehavior NOTIFY behaviorChanged)
    // The point of the anchor item where the child window is pinned: x from the left edge, y
    // from the top, each from 0 to 1.
    Q_PROPERTY(QPointF anchor READ anchor WRITE setAnchor NOTIFY anchorChanged)
    // The point of the child window that is pinned there, in the same units.
    Q_PROPERTY(QPointF windowAnchor READ windowAnchor WRITE setWindowAnchor NOTIFY windowAnchorChanged)
    // A displacement of the pinned point: positive x to the right, positive y downwards.
    Q_PROPERTY(QPointF windowOffset READ windowOffset WRITE setWindowOffset NOTIFY windowOffsetChanged)
    // What the child window shows.
    Q_PROPERTY(QQmlComponent* content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(QQuickWindow* childWindow READ childWindow CONSTANT)

public:
    // How clicks dismiss the child window.
    enum class Behavior {
        // Only isVisible shows and hides it.
        ApplicationDefined,
        // Any mouse press of the application outside the child window hides it; the press is
        // swallowed.
        Transient,
        // As Transient, except that presses in the window of the anchor item pass without
        // hiding it.
        Semitransient,
    };
    Q_ENUM(Behavior)

    explicit BorderlessWindow(QQuickItem* parent = nullptr);
    ~BorderlessWindow() override;

    bool wantsWindow() const { return wantsWindow_; }
    void setWantsWindow(bool value);
    Behavior behavior() const { return behavior_; }
    void setBehavior(Behavior value);
    QPointF anchor() const { return anchor_; }
    void setAnchor(QPointF value);
    QPointF windowAnchor() const { return windowAnchor_; }
    void setWindowAnchor(QPointF value);
    QPointF windowOffset() const { return windowOffset_; }
    void setWindowOffset(QPointF value);
    QQmlComponent* content() const { return content_; }
    void setContent(QQmlComponent* value);
    QQuickWindow* childWindow() const { return child_.get(); }

    // The item made from `content`; none without content.
    QQuickItem* contentItem() const { return contentItem_; }

    // Brings the child window in line with the properties: shown or hidden, then pinned to the
    // anchor item. Runs after every change and before every frame of the anchor item's window.
    Q_INVOKABLE void updateWindow();

signals:
    void isVisibleChanged();
    void behaviorChanged();
    void anchorChanged();
    void windowAnchorChanged();
    void windowOffsetChanged();
    void contentChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildContent();
    void fitToContent();
    void syncVisibility();
    void place();
    void watchHostWindow(QQuickWindow* host);
    void applicationStateChanged(Qt::ApplicationState state);

    std::unique_ptr<QQuickWindow> child_;
    QPointer<QQmlComponent> content_;
    QPointer<QQuickItem> contentItem_;
    QPointer<QPropertyAnimation> fadeOut_;
    QList<QMetaObject::Connection> hostConnections_;
    bool wantsWindow_ = false;
    Behavior behavior_ = Behavior::ApplicationDefined;
    QPointF anchor_ { 0.5, 0.5 };
    QPointF windowAnchor_ { 0.5, 0.5 };
    QPointF windowOffset_;
    bool hiddenWhileInactive_ = false;
    bool complete_ = false;
};

using BorderlessWindowBehavior = BorderlessWindow::Behavior;

} // namespace qst
