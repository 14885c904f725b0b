#include "Quellstay/Engine/Shields/BlockerViewList.h"

#include "QSTPlatform/ShieldHost.h"
#include "QSTPlatform/WindowListKeys.h"
#include "QSTPlatform/Workspace.h"
#include "QSTShared/Log.h"
#include "Quellstay/Engine/Checks/CandidateWindow.h"
#include "Quellstay/Engine/Shields/QSTShieldWindowsManager.h"
#include "Quellstay/Engine/Shields/WindowBounds.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace qst {

BlockerViewList::BlockerViewList(Workspace& workspace, ShieldHost& host) : workspace_(workspace), host_(host)
{
}

BlockerViewList::~BlockerViewList() = default;

bool BlockerViewList::hasBlocker(const QString& bundleID) const
{
    return std::any_of(containers_.begin(), containers_.end(),
        [&](const BlockerViewContainer& container) { return container.bundleID == bundleID; });
}

const BlockerViewContainer* BlockerViewList::find(const QString& windowId, const QString& bundleID) const
{
    const auto it = std::find_if(containers_.begin(), containers_.end(), [&](const BlockerViewContainer& container) {
        return container.windowId == windowId && container.bundleID == bundleID;
    });
    return it == containers_.end() ? nullptr : &*it;
}

BlockerViewContainer* BlockerViewList::findOver(const QString& windowId, const QString& bundleID)
{
    return const_cast<BlockerViewContainer*>(std::as_const(*this).find(windowId, bundleID));
}

void BlockerViewList::showShield(ShieldRequest request)
{
    const std::optional<QRectF> bounds = windowBounds(request.windowEntry);
    if (!bounds) {
        return;
    }
    BlockerViewContainer* existing = findOver(QString::number(request.windowNumber), request.bundleID);
    if (!existing) {
        showNewShield(std::move(request), *bounds);
        return;
    }
    TKBlockerWindow& shield = *existing->window;
    if (existing->awaitsAddress && request.wordShield && request.blockedURL) {
        // The address came a tick late: the shield now closes that page's tabs, as one made with
        // the address does, instead of ending the browser.
        existing->blockedURL = std::move(request.blockedURL);
        existing->awaitsAddress = false;
        shield.setShieldView(shield.strings(), shield.text(), std::move(request.onReportAlertClicked));
    }
    QSTShieldWindowsManager::updateWindowFrame(workspace_, host_, shield, *bounds);
    host_.orderFront(shield);
    coverFullScreen(shield, request.application, request.windowNumber);
    shield.setSafeCacheID(request.evaluationKeyHash);
}

void BlockerViewList::showNewShield(ShieldRequest request, const QRectF& bounds)
{
    std::unique_ptr<TKBlockerWindow, BlockerViewContainer::WindowRelease> shield(new TKBlockerWindow);
    host_.create(*shield, request.windowNumber);
    shield->setShieldView(request.strings, request.text, std::move(request.onReportAlertClicked));
    QSTShieldWindowsManager::updateWindowFrame(workspace_, host_, *shield, bounds);
    TKBlockerWindow& window = *shield;
    containers_.push_back(BlockerViewContainer {
        QString::number(request.windowNumber),
        std::move(shield),
        request.bundleID,
        request.blockedURL,
        request.application.processIdentifier,
        request.wordShield && !request.blockedURL,
    });
    host_.orderFront(window);
    coverFullScreen(window, request.application, request.windowNumber);
    window.setSafeCacheID(request.evaluationKeyHash);
}

void BlockerViewList::bringBlockerToFront(quint32 windowNumber, const QString& bundleID, const QVariantMap& windowEntry,
    const RunningApplication& application)
{
    const BlockerViewContainer* container = find(QString::number(windowNumber), bundleID);
    if (!container) {
        return;
    }
    const std::optional<QRectF> bounds = windowBounds(windowEntry);
    if (!bounds) {
        return;
    }
    TKBlockerWindow& shield = *container->window;
    QSTShieldWindowsManager::updateWindowFrame(workspace_, host_, shield, *bounds);
    host_.orderFront(shield);
    coverFullScreen(shield, application, windowNumber);
}

void BlockerViewList::removeBlockers(const RunningApplication& application)
{
    if (!application.bundleIdentifier) {
        return;
    }
    const QString bundleID = *application.bundleIdentifier;
    removeWhere([&](const BlockerViewContainer& container) {
        return container.bundleID == bundleID && container.processIdentifier == application.processIdentifier;
    });
}

std::vector<QString> BlockerViewList::followWindows(const WindowList& windowsList)
{
    std::vector<QString> removedWindows;
    if (containers_.empty()) {
        return removedWindows;
    }
    QHash<QString, const QVariantMap*> entries;
    for (const QVariantMap& entry : windowsList) {
        if (const std::optional<qint64> number = CandidateWindow::integerOf(entry, WindowListKeys::number)) {
            entries.insert(QString::number(*number), &entry);
        }
    }
    const auto windowWent = [&](const BlockerViewContainer& container) {
        const QVariantMap* entry = entries.value(container.windowId);
        const std::optional<qint64> owner
            = entry ? CandidateWindow::integerOf(*entry, WindowListKeys::ownerPID) : std::nullopt;
        return owner && *owner != container.processIdentifier;
    };
    for (const BlockerViewContainer& container : containers_) {
        if (windowWent(container)) {
            removedWindows.push_back(container.windowId);
        }
    }
    removeWhere(windowWent);

    for (const BlockerViewContainer& container : containers_) {
        const QVariantMap* entry = entries.value(container.windowId);
        if (!entry || CandidateWindow::fromEntry(*entry, container.processIdentifier)) {
            continue;
        }
        if (const std::optional<QRectF> bounds = windowBounds(*entry)) {
            TKBlockerWindow& shield = *container.window;
            QSTShieldWindowsManager::updateWindowFrame(workspace_, host_, shield, *bounds);
            host_.orderFront(shield);
        }
    }
    return removedWindows;
}

void BlockerViewList::removeWebsiteBlockers(
    const QString& windowId, const QString& bundleID, const std::optional<QString>& blockedURL)
{
    if (blockedURL) {
        removeWhere([&](const BlockerViewContainer& container) {
            return container.bundleID == bundleID && container.blockedURL == blockedURL;
        });
    } else {
        removeWhere([&](const BlockerViewContainer& container) {
            return container.bundleID == bundleID && container.windowId == windowId;
        });
    }
}

template <typename Predicate> void BlockerViewList::removeWhere(Predicate selected)
{
    // Close all first, then forget: the containers hold the last references to the windows.
    std::vector<BlockerViewContainer> removed;
    for (BlockerViewContainer& container : containers_) {
        if (selected(container)) {
            host_.close(*container.window);
        }
    }
    auto kept = std::stable_partition(containers_.begin(), containers_.end(),
        [&](const BlockerViewContainer& container) { return !selected(container); });
    std::move(kept, containers_.end(), std::back_inserter(removed));
    containers_.erase(kept, containers_.end());
    for (BlockerViewContainer& container : removed) {
        host_.release(*container.window);
    }
}

std::pair<bool, std::optional<ScreenInfo>> BlockerViewList::isWindowFullscreen(
    const RunningApplication& application, quint32 windowNumber) const
{
    const WindowFullScreenState state = workspace_.fullScreenState(application.processIdentifier, windowNumber);
    if (!state.isFullScreen) {
        return { false, std::nullopt };
    }
    if (!state.frame) {
        return { true, std::nullopt };
    }
    for (const ScreenInfo& screen : workspace_.screens()) {
        if (screen.frame.intersects(*state.frame)) {
            QST_LOG_DEBUG("Fullscreen window located on {}", screen.localizedName);
            return { true, screen };
        }
    }
    return { true, std::nullopt };
}

void BlockerViewList::coverFullScreen(
    TKBlockerWindow& shield, const RunningApplication& application, quint32 windowNumber)
{
    const auto [fullScreen, screen] = isWindowFullscreen(application, windowNumber);
    if (!fullScreen) {
        return;
    }
    std::optional<ScreenInfo> target = screen;
    if (!target) {
        // The window's screen is unknown: cover the primary screen.
        const QList<ScreenInfo> screens = workspace_.screens();
        if (screens.isEmpty()) {
            return;
        }
        target = screens.front();
    }
    host_.setFrame(shield, target->frame);
    host_.joinAllDesktops(shield);
    // The tick found the application in front, a while ago when it read a browser's page: a
    // person who has moved on since (to the shield itself, by Alt+Tab) is not taken back.
    const std::optional<RunningApplication> front = workspace_.frontmostApplication();
    if (front && front->processIdentifier == application.processIdentifier) {
        workspace_.activate(application.processIdentifier);
    }
    host_.orderFront(shield);
}

} // namespace qst
