#include "QSTPlatform/linux/AtSpiTabCloser.h"

#include "QSTPlatform/linux/AtSpiBrowserConnections.h"
#include "QSTPlatform/linux/AtSpiBrowserRequests.h"
#include "QSTShared/Log.h"

#include <QScopeGuard>
#include <QThread>

#include <algorithm>

namespace qst {

using namespace atspi;
using Request = AtSpiBrowserRequests::Request;
using Reply = AtSpiBrowserRequests::Reply;

namespace {

// Elements taken from one answer, at most.
constexpr int closerElementsLookedAt = 2'000;

} // namespace

AtSpiTabCloser::AtSpiTabCloser(AtSpiBrowserRequests& requests, AtSpiBrowserWindows& windows, AtSpiTabs& tabs)
    : requests_(requests), windows_(windows), tabs_(tabs)
{
}

std::optional<QString> AtSpiTabCloser::closeButtonOf(const QString& server, const QString& tab)
{
    const auto children = requests_.call(server, Request::children(tab)).elements(closerElementsLookedAt);
    if (!children) {
        return std::nullopt;
    }
    for (const AccessibilityElement& child : *children) {
        if (child.server != server || requests_.call(server, Request::role(child.path)).number() != rolePushButton) {
            continue;
        }
        const auto marks = requests_.call(server, Request::attributes(child.path)).attributes();
        // Firefox's "tab-close-button close-icon", Chromium's "TabCloseButton".
        if (marks && marks->value(QStringLiteral("class")).contains(QLatin1String("close"), Qt::CaseInsensitive)) {
            return child.path;
        }
    }
    return std::nullopt;
}

bool AtSpiTabCloser::waitFor(const std::function<bool()>& condition)
{
    // A short wait for the browser to carry out an action; the user has just asked for it.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (condition()) {
            return true;
        }
        QThread::msleep(20);
    }
    return condition();
}

bool AtSpiTabCloser::listedTab(const QString& server, const Window& window, const QString& tab)
{
    if (!window.tabLists) {
        return false;
    }
    for (const QString& list : *window.tabLists) {
        const auto tabs = requests_.search(server, list, { rolePageTab }, 0, {}, 0).elements(closerElementsLookedAt);
        if (tabs && tabs->contains(AccessibilityElement { server, tab })) {
            return true;
        }
    }
    return false;
}

bool AtSpiTabCloser::closeTab(const QString& server, Window& window, const Tab& tab)
{
    // Counted once the tab is gone. Firefox lets a click on the close button of a tab in the
    // background pass now and then: the tab is then made the active one (its own action) and its
    // button, found anew, clicked again.
    const auto gone = [&] {
        const Reply again = requests_.call(server, Request::states(tab.path));
        const std::optional<quint64> bits = again.states();
        return again.gone || (bits && hasState(*bits, stateDefunct)) || !listedTab(server, window, tab.path);
    };
    const auto selected = [&] {
        const std::optional<quint64> bits = requests_.call(server, Request::states(tab.path)).states();
        return bits && hasState(*bits, stateSelected);
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt == 1 && !selected()) {
            requests_.call(server, Request::action(tab.path));
            waitFor(selected);
        }
        const std::optional<QString> button = closeButtonOf(server, tab.path);
        if (!button) {
            return false;
        }
        if (requests_.call(server, Request::action(*button)).done().value_or(false) && waitFor(gone)) {
            return true;
        }
    }
    return false;
}

int AtSpiTabCloser::closeTabs(const QString& server, const RunningApplication& browser, BrowserTree tree,
    const std::function<bool(const QString&)>& matches, std::optional<quint32> from)
{
    // The window the close is asked from first (the front window where none is named): its tab is
    // the one the person is shown, and the time given to the close may run out before the other
    // windows have been looked at.
    QList<QString> order = windows_.frames(server);
    const BrowserAccess::Result<AtSpiBrowserWindows::WindowFrame> first
        = from ? windows_.frameOf(server, browser, *from) : windows_.front(server, browser);
    if (first.value) {
        order.removeAll(first.value->frame);
        order.prepend(first.value->frame);
    }
    int closed = 0;
    int closedInFirst = 0;
    for (const QString& frame : std::as_const(order)) {
        const int closedBefore = closed;
        const auto countFirst = qScopeGuard([&] {
            if (first.value && frame == first.value->frame) {
                closedInFirst = closed - closedBefore;
            }
        });
        Window& window = windows_.window(server, frame);
        // Firefox does not always relate a background tab to its page while tabs close around it,
        // and now and then lets a close click pass: while a pass left such a tab behind, the tabs
        // are listed and looked at again. Chromium publishes the shown page only, so one pass.
        const int passes = tree == BrowserTree::gecko ? 3 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const AtSpiTabs::Listing listing = tabs_.listTabs(server, window, tree, true);
            const QList<Tab>& tabs = listing.tabs;
            // No tabs at all, or not every tab: the lists did not answer this time.
            bool leftBehind = tabs.isEmpty() || !listing.whole;
            // From the last to the first, so that no tab still to be looked at moves.
            for (auto tab = tabs.crbegin(); tab != tabs.crend(); ++tab) {
                const std::optional<QString> address = tabs_.provenTabAddress(server, window, tree, *tab);
                if (!address) {
                    leftBehind = true;
                }
                if (!address || !matches(*address)) {
                    continue;
                }
                // Proven again right before closing: a tab that changed in between, or whose
                // address can no longer be told, stays.
                const std::optional<quint64> now = requests_.call(server, Request::states(tab->path)).states();
                if (!now || hasState(*now, stateDefunct)
                    || tabs_.provenTabAddress(server, window, tree, *tab) != address) {
                    leftBehind = true;
                    continue;
                }
                if (closeTab(server, window, *tab)) {
                    ++closed;
                } else {
                    leftBehind = true;
                }
            }
            // The tab that was active goes on being so, when it stays open.
            if (closed > 0) {
                for (const Tab& tab : tabs) {
                    if (hasState(tab.states, stateSelected)) {
                        const std::optional<quint64> now = requests_.call(server, Request::states(tab.path)).states();
                        if (now && !hasState(*now, stateDefunct) && !hasState(*now, stateSelected)) {
                            requests_.call(server, Request::action(tab.path));
                        }
                    }
                }
            }
            // What the window shows changes with its tabs.
            window.page.reset();
            if (!leftBehind) {
                break;
            }
        }
    }
    if (first.value && closedInFirst == 0 && closeWindowOfOnePage(server, browser, tree, *first.value, matches)) {
        ++closed;
    }
    return closed;
}

bool AtSpiTabCloser::closeWindowOfOnePage(const QString& server, const RunningApplication& browser, BrowserTree tree,
    const AtSpiBrowserWindows::WindowFrame& onePage, const std::function<bool(const QString&)>& matches)
{
    // A window without a tab strip (a pop-up) lists no tab, or one without a close button: its one
    // page goes with the window. Only where the window, at most one tab, still shows the site.
    // Never on a listing that is not whole: a tab whose title or states did not answer in time is a
    // tab all the same, and a tab list that did not answer may hold many.
    Window& window = windows_.window(server, onePage.frame);
    const AtSpiTabs::Listing listing = tabs_.listTabs(server, window, tree, true);
    if (!listing.whole || listing.tabs.size() > 1 || (listing.tabs.isEmpty() && !listing.noTabStrip)) {
        return false;
    }
    const std::optional<QString> address = listing.tabs.isEmpty()
        ? tabs_.windowPageAddress(server, window, tree)
        : tabs_.provenTabAddress(server, window, tree, listing.tabs.constFirst());
    if (!address || !matches(*address)) {
        return false;
    }
    AtSpiWindowLocator& locator = windows_.locator();
    const auto gone = [&] {
        const QList<AtSpiWindowLocator::Candidate> windows = locator.windowsOf(browser.processIdentifier);
        return std::none_of(windows.cbegin(), windows.cend(),
            [&](const AtSpiWindowLocator::Candidate& candidate) { return candidate.window == onePage.window; });
    };
    if (!locator.closeWindow(onePage.window) || !waitFor(gone)) {
        return false;
    }
    QST_LOG_INFO("Closed {}'s window {} of one page", AtSpiBrowserConnections::nameOf(browser), onePage.window);
    window.page.reset();
    return true;
}

} // namespace qst
