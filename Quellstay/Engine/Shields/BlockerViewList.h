#pragma once

#include "QSTPlatform/RunningApplication.h"
#include "QSTPlatform/ScreenInfo.h"
#include "Quellstay/Engine/Checks/WindowList.h"
#include "Quellstay/Engine/Shields/BlockerViewContainer.h"
#include "Quellstay/Engine/Shields/ShieldViewStrings.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qst {

class ShieldHost;
class Workspace;

// The shields on screen, one per covered window, in the order they were made, and what the
// observer's checks do with them: cover a window, keep a handled window covered, remove the
// shields of a process that ended or of a browser whose tabs were closed. Every search takes
// the first match in that order; text comparisons are exact.
//
// A shield never goes by itself: only removeBlockers(), followWindows() (for a window that went)
// and removeWebsiteBlockers() take it off the screen. Stopping observation leaves the shields
// where they are. Main thread only.
class BlockerViewList {
public:
    // What a check gives to cover a window.
    struct ShieldRequest {
        // The covered window: its number and its entry of the tick's window list.
        quint32 windowNumber = 0;
        QVariantMap windowEntry;
        // The application in front, which owns the window, and its identifier.
        RunningApplication application;
        QString bundleID;
        // The hash of the check's evaluation key.
        qint64 evaluationKeyHash = -1;
        // For a new shield: its texts, the action of its Close button and what it blocks.
        ShieldViewStrings strings;
        QString text;
        std::function<void()> onReportAlertClicked;
        std::optional<QString> blockedURL;
        // Whether a word check asks. A word shield made while the browser's address could not be
        // read takes the address of a later word check's request for its window, with that
        // request's Close action.
        bool wordShield = false;
    };

    BlockerViewList(Workspace& workspace, ShieldHost& host);
    ~BlockerViewList();

    BlockerViewList(const BlockerViewList&) = delete;
    BlockerViewList& operator=(const BlockerViewList&) = delete;

    const std::vector<BlockerViewContainer>& containers() const { return containers_; }

    // Whether any shield covers a window of the application with this identifier.
    bool hasBlocker(const QString& bundleID) const;

    // The first shield over the window `windowId` of the application `bundleID`; none when
    // there is none.
    const BlockerViewContainer* find(const QString& windowId, const QString& bundleID) const;

    // Covers the requested window: shows a new shield, or, when the window has one already,
    // places that shield again over the window (it keeps its text, action and address; only a word
    // shield made without an address takes the address and action of a word check's request that
    // has one). Does nothing when the window's entry has no bounds.
    void showShield(ShieldRequest request);

    // For a window that a check handled earlier in the same minute: places its shield again over
    // the window and brings it to the front. Does nothing when the window has no shield (it was
    // handled without one) or its entry has no bounds. Leaves the shield's evaluation key alone.
    void bringBlockerToFront(quint32 windowNumber, const QString& bundleID, const QVariantMap& windowEntry,
        const RunningApplication& application);

    // Closes and forgets every shield over the windows of an application's process, for instance
    // when it has quit; the shields over windows of its other processes stay. An application
    // without an identifier has none.
    void removeBlockers(const RunningApplication& application);

    // Keeps the shields in step with the tick's window list. A shield stays over its window for
    // as long as the window is there in the same process, whatever size it takes: one over a
    // window lower than a candidate, which no check places, is placed exactly over it here (the
    // checks place those over candidates). A shield whose window number now belongs to another
    // process goes: its window went, and the window system gave the number to a new one. Shields
    // over windows missing from the list (minimised, on another desktop) stay where they are.
    // Returns the ids of the windows whose shields went.
    std::vector<QString> followWindows(const WindowList& windowsList);

    // Closes and forgets browser shields: with an address, those of the browser `bundleID` that
    // block exactly that address, whatever window they cover; without one, the shield over the
    // window `windowId` of that browser.
    void removeWebsiteBlockers(
        const QString& windowId, const QString& bundleID, const std::optional<QString>& blockedURL);

    // Whether a window of an application is full screen, and on which screen: the first screen
    // that meets the window's frame; no screen when the frame is unknown or meets none.
    std::pair<bool, std::optional<ScreenInfo>> isWindowFullscreen(
        const RunningApplication& application, quint32 windowNumber) const;

private:
    BlockerViewContainer* findOver(const QString& windowId, const QString& bundleID);
    void showNewShield(ShieldRequest request, const QRectF& bounds);
    void coverFullScreen(TKBlockerWindow& shield, const RunningApplication& application, quint32 windowNumber);
    template <typename Predicate> void removeWhere(Predicate selected);

    Workspace& workspace_;
    ShieldHost& host_;
    std::vector<BlockerViewContainer> containers_;
};

} // namespace qst
