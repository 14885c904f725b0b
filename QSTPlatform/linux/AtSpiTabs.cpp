#include "QSTPlatform/linux/AtSpiTabs.h"

#include "QSTPlatform/linux/AtSpiBrowserConnections.h"
#include "QSTPlatform/linux/AtSpiBrowserRequests.h"
#include "QSTPlatform/linux/AtSpiTabAddress.h"
#include "QSTPlatform/linux/BrowserAddresses.h"

#include <QDBusArgument>
#include <QDBusObjectPath>

#include <algorithm>

namespace qst {

using namespace std::chrono_literals;
using namespace atspi;
using Request = AtSpiBrowserRequests::Request;
using Reply = AtSpiBrowserRequests::Reply;

namespace {

// Elements taken from one answer, at most.
constexpr int tabElementsLookedAt = 2'000;
// Tab lists of one window, at most (Chromium keeps a hidden second one).
constexpr int tabListsLookedAt = 4;
// How long a window without tab lists (a pop-up) is not searched again.
constexpr std::chrono::milliseconds noTabListsInterval = 10s;

// The targets of every relation of an "a(ua(so))" answer.
QList<AccessibilityElement> relatedElements(const Reply& reply)
{
    QList<AccessibilityElement> targets;
    if (!reply.ok || reply.message.signature() != QLatin1String("a(ua(so))") || reply.message.arguments().size() != 1) {
        return targets;
    }
    const QVariant argument = reply.message.arguments().constFirst();
    if (argument.userType() != qMetaTypeId<QDBusArgument>()) {
        return targets;
    }
    const QDBusArgument relations = argument.value<QDBusArgument>();
    relations.beginArray();
    while (!relations.atEnd()) {
        uint type = 0;
        relations.beginStructure();
        relations >> type;
        relations.beginArray();
        while (!relations.atEnd()) {
            QString server;
            QDBusObjectPath path;
            relations.beginStructure();
            relations >> server >> path;
            relations.endStructure();
            if (targets.size() < tabElementsLookedAt && path.path() != nullPath && isUniqueName(server)
                && isObjectPath(path.path())) {
                targets.append({ server, path.path() });
            }
        }
        relations.endArray();
        relations.endStructure();
    }
    relations.endArray();
    return targets;
}

QString tabTitleIn(BrowserTree tree, const QString& name)
{
    return tree == BrowserTree::chromium ? BrowserAddresses::chromiumTabTitle(name) : name;
}

} // namespace

AtSpiTabs::AtSpiTabs(
    const Clock& clock, AtSpiBrowserRequests& requests, AtSpiBrowserWindows& windows, AtSpiTabAddress& tabAddress)
    : clock_(clock), requests_(requests), windows_(windows), tabAddress_(tabAddress)
{
}

std::optional<QList<QString>> AtSpiTabs::tabLists(const QString& server, Window& window, bool searchAgain)
{
    if (window.tabLists) {
        return window.tabLists;
    }
    const Clock::TimePoint now = clock_.now();
    if (!searchAgain && window.noTabListsUntil && now < *window.noTabListsUntil) {
        return QList<QString> {};
    }
    // Hidden lists too: a window under a shield may say that nothing in it is showing.
    const auto lists = requests_.search(server, window.frame, { rolePageTabList }, 0, {}, tabListsLookedAt)
                           .elements(tabListsLookedAt);
    if (!lists) {
        return std::nullopt;
    }
    QList<QString> paths;
    for (const AccessibilityElement& list : *lists) {
        if (list.server == server) {
            paths.append(list.path);
        }
    }
    if (paths.isEmpty()) {
        window.noTabListsUntil = now + noTabListsInterval;
        return paths;
    }
    window.tabLists = paths;
    return paths;
}

QList<AtSpiTabs::Tab> AtSpiTabs::tabsOf(const QString& server, Window& window, BrowserTree tree, bool searchAgain)
{
    return listTabs(server, window, tree, searchAgain).tabs;
}

AtSpiTabs::Listing AtSpiTabs::listTabs(const QString& server, Window& window, BrowserTree tree, bool searchAgain)
{
    const std::optional<QList<QString>> lists = tabLists(server, window, searchAgain);
    if (!lists) {
        return {};
    }
    if (lists->isEmpty()) {
        return { {}, true, true };
    }

    // The tabs of every list, then the title and states of every tab, each round asked at once.
    Listing listing { {}, true, false };
    QList<QString> tabPaths;
    for (const QString& list : *lists) {
        const auto tabs = requests_.search(server, list, { rolePageTab }, 0, {}, 0).elements(tabElementsLookedAt);
        if (!tabs) {
            // A list that is gone: the lists are searched again next time.
            window.tabLists.reset();
            listing.whole = false;
            break;
        }
        for (const AccessibilityElement& tab : *tabs) {
            if (tab.server == server) {
                tabPaths.append(tab.path);
            }
        }
    }
    QList<Request> asked;
    for (const QString& path : std::as_const(tabPaths)) {
        asked << Request::name(path) << Request::states(path);
    }
    const QList<Reply> replies = requests_.callAll(server, asked);
    for (qsizetype i = 0; i < tabPaths.size(); ++i) {
        const std::optional<QString> text = replies[2 * i].property();
        const std::optional<quint64> set = replies[2 * i + 1].states();
        if (!text || !set) {
            listing.whole = false;
        } else if (!hasState(*set, stateDefunct)) {
            listing.tabs.append({ tabPaths[i], tabTitleIn(tree, *text), *set });
        }
    }
    return listing;
}

std::optional<AtSpiTabs::Tab> AtSpiTabs::selectedTab(const QString& server, Window& window, BrowserTree tree)
{
    for (const QString& list : tabLists(server, window, true).value_or(QList<QString> {})) {
        const auto found = requests_.search(server, list, { rolePageTab }, stateSelected, {}, 1).elements(1);
        if (!found) {
            window.tabLists.reset();
            return std::nullopt;
        }
        if (found->isEmpty() || found->constFirst().server != server) {
            continue;
        }
        const QString path = found->constFirst().path;
        const QList<Reply> replies = requests_.callAll(server, { Request::name(path), Request::states(path) });
        const std::optional<QString> text = replies[0].property();
        const std::optional<quint64> set = replies[1].states();
        if (text && set && hasState(*set, stateSelected) && !hasState(*set, stateDefunct)) {
            return Tab { path, tabTitleIn(tree, *text), *set };
        }
    }
    return std::nullopt;
}

BrowserAccess::Result<QStringList> AtSpiTabs::titles(const QString& server, const RunningApplication& browser,
    BrowserTree tree, const AtSpiBrowserWindows::WindowFrame& front)
{
    QList<QString> order { front.frame };
    for (const QString& frame : windows_.frames(server)) {
        if (frame != front.frame) {
            order.append(frame);
        }
    }
    std::optional<QString> activeTitle;
    QList<Tab> all;
    for (const QString& frame : order) {
        const QList<Tab> tabs = tabsOf(server, windows_.window(server, frame), tree, frame == front.frame);
        if (frame == front.frame) {
            for (const Tab& tab : tabs) {
                if (hasState(tab.states, stateSelected)) {
                    activeTitle = tab.title;
                    break;
                }
            }
        }
        all.append(tabs);
    }
    if (all.isEmpty()) {
        return BrowserAccess::Result<QStringList>::failed(AtSpiBrowserConnections::nameOf(browser)
            + (requests_.isQuiet(server) ? QStringLiteral(" does not answer") : QStringLiteral(" publishes no tabs")));
    }
    QStringList titles;
    for (const Tab& tab : all) {
        if (!activeTitle || tab.title != *activeTitle) {
            titles.append(tab.title);
        }
    }
    return BrowserAccess::Result<QStringList>::success(titles);
}

std::optional<QString> AtSpiTabs::tabPageAddress(const QString& server, const Tab& tab)
{
    // Firefox relates each tab to the panel that holds its page.
    const Reply relations = requests_.call(server, Request::relations(tab.path));
    for (const AccessibilityElement& target : relatedElements(relations)) {
        if (target.server != server) {
            continue;
        }
        const auto pages = requests_.search(server, target.path, { roleDocumentWeb }, 0, {}, 1).elements(1);
        if (pages && !pages->isEmpty() && pages->constFirst().server == server) {
            return tabAddress_.pageAddress(server, pages->constFirst().path);
        }
    }
    return std::nullopt;
}

std::optional<AtSpiTabs::FreshPage> AtSpiTabs::freshShownPage(
    const QString& server, Window& window, BrowserTree tree, bool shown)
{
    // Searched afresh, never taken from what was kept: the page kept, or the first one shown, may
    // be that of a tab that has just closed, which goes on saying that it is shown for a moment.
    // The first page in tree order is the tab's own; pages inside it come after.
    const auto pages
        = requests_.search(server, window.frame, { roleDocumentWeb }, shown ? stateShowing : 0, {}, 1).elements(1);
    if (!pages || pages->isEmpty() || pages->constFirst().server != server) {
        return std::nullopt;
    }
    const AccessibilityElement page = pages->constFirst();
    // Its title, its address and its parent, asked at once.
    const QList<Reply> replies = requests_.callAll(
        server, { Request::name(page.path), Request::documentAttributes(page.path), Request::parent(page.path) });
    const std::optional<QString> title = replies[0].property();
    const auto attributes = replies[1].attributes();
    const std::optional<AccessibilityElement> parent = replies[2].reference();
    const std::optional<QString> shownAddress = attributes ? BrowserAddresses::ofDocument(*attributes) : std::nullopt;
    if (!title || !shownAddress || !parent || parent->server != server) {
        return std::nullopt;
    }
    std::optional<QString> address = tabAddress_.tabAddress(server, window, tree, page.path, *shownAddress);
    if (!address) {
        return std::nullopt;
    }
    return FreshPage { page, *title, *address, *parent, shown };
}

bool AtSpiTabs::stillShown(const QString& server, const FreshPage& shown)
{
    const QList<Reply> replies
        = requests_.callAll(server, { Request::states(shown.page.path), Request::children(shown.parent.path) });
    const std::optional<quint64> states = replies[0].states();
    const auto siblings = replies[1].elements(tabElementsLookedAt);
    return states && (!shown.shown || hasState(*states, stateShowing)) && !hasState(*states, stateDefunct) && siblings
        && siblings->contains(shown.page);
}

std::optional<QString> AtSpiTabs::selectedTabPageAddress(
    const QString& server, Window& window, BrowserTree tree, const Tab& tab)
{
    if (!hasState(tab.states, stateSelected) || tab.title.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<FreshPage> shown = freshShownPage(server, window, tree, true);
    if (!shown || shown->title != tab.title) {
        return std::nullopt;
    }
    // Read while the tab was selected and the page shown: the tab still is, under the same title,
    // and the page still is, held by its parent (Chromium's pages left behind answer as shown).
    const QList<Reply> replies = requests_.callAll(server, { Request::name(tab.path), Request::states(tab.path) });
    const std::optional<QString> tabTitle = replies[0].property();
    const std::optional<quint64> tabStates = replies[1].states();
    if (!tabTitle || tabTitleIn(tree, *tabTitle) != tab.title || !tabStates || !hasState(*tabStates, stateSelected)
        || hasState(*tabStates, stateDefunct) || !stillShown(server, *shown)) {
        return std::nullopt;
    }
    return shown->address;
}

std::optional<QString> AtSpiTabs::windowPageAddress(const QString& server, Window& window, BrowserTree tree)
{
    // The window's one page, whether or not it says that it is shown: a window under a shield says
    // that nothing in it is.
    const std::optional<FreshPage> shown = freshShownPage(server, window, tree, false);
    if (!shown || !stillShown(server, *shown)) {
        return std::nullopt;
    }
    return shown->address;
}

std::optional<QString> AtSpiTabs::selectedTabAddress(const QString& server, Window& window, BrowserTree tree)
{
    const std::optional<Tab> selected = selectedTab(server, window, tree);
    if (!selected) {
        return std::nullopt;
    }
    return provenTabAddress(server, window, tree, *selected);
}

std::optional<QString> AtSpiTabs::provenTabAddress(
    const QString& server, Window& window, BrowserTree tree, const Tab& tab)
{
    // Firefox relates every tab to the panel that holds its page (while its tabs change, not
    // always); Chromium publishes the selected tab's page only.
    if (tree == BrowserTree::gecko) {
        if (std::optional<QString> address = tabPageAddress(server, tab)) {
            if (!BrowserAddresses::isErrorPage(*address)) {
                return address;
            }
            if (std::optional<QString> site = BrowserAddresses::erroredAddress(*address)) {
                return site;
            }
        }
    }
    return selectedTabPageAddress(server, window, tree, tab);
}

} // namespace qst
