#pragma once

#include "QSTToolKit/WindowKeyWatch.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace qst {

// The place of a banner that floats over its page (TKBanner's slot). While it covers the page
// (`covering`, and shown), the page's controls that lie under it are out of the order of Tab: Tab
// and Shift+Tab go over them, as over a part that waits, so that the keys never bring the focus to
// a control nobody can see. The banner's own controls, and the page's clear of it, are walked as
// before; nothing of the page is changed. Main thread only.
class BannerCover : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // What the banner floats over: the controls inside it that it covers are passed over.
    Q_PROPERTY(QQuickItem* page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(bool covering READ isCovering WRITE setCovering NOTIFY coveringChanged)

public:
    explicit BannerCover(QQuickItem* parent = nullptr);
    ~BannerCover() override;

    QQuickItem* page() const { return page_; }
    void setPage(QQuickItem* page);
    bool isCovering() const { return covering_; }
    void setCovering(bool covering);

    // Whether `item` lies under a banner that covers its page.
    static bool covers(const QQuickItem* item);

signals:
    void pageChanged();
    void coveringChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool coversItem(const QQuickItem* item) const;
    // Watches the keys of `window`, the banner's, while it covers.
    void watchKeys(QQuickWindow* window);

    QPointer<QQuickItem> page_;
    bool covering_ = false;
    WindowKeyWatch keys_ { this };
};

} // namespace qst
