#include "QSTPlatform/linux/AtSpiTabAddress.h"

#include "QSTPlatform/linux/AtSpiBrowserRequests.h"
#include "QSTPlatform/linux/BrowserAddresses.h"

namespace qst {

using namespace std::chrono_literals;
using namespace atspi;
using Request = AtSpiBrowserRequests::Request;
using Reply = AtSpiBrowserRequests::Reply;

namespace {

// Pages looked at when the shown one is searched for, at most (a page's frames are pages too).
constexpr int shownPagesLookedAt = 8;
// Elements taken from one answer, at most.
constexpr int pageSiblingsLookedAt = 2'000;
// How long a window without a page shown is not searched again while it keeps its name.
constexpr std::chrono::milliseconds noPageInterval = 3s;

} // namespace

AtSpiTabAddress::AtSpiTabAddress(const Clock& clock, AtSpiBrowserRequests& requests)
    : clock_(clock), requests_(requests)
{
}

std::optional<QString> AtSpiTabAddress::pageAddress(const QString& server, const QString& path)
{
    const auto attributes = requests_.call(server, Request::documentAttributes(path)).attributes();
    return attributes ? BrowserAddresses::ofDocument(*attributes) : std::nullopt;
}

std::optional<std::pair<AccessibilityElement, QString>> AtSpiTabAddress::shownPage(
    const QString& server, Window& window, BrowserTree tree)
{
    if (window.page) {
        // The page found before, while its parent still holds it and it is still shown: the
        // three asked at once.
        const AccessibilityElement page = *window.page;
        const QList<Reply> replies = requests_.callAll(server,
            { Request::children(window.pageParent), Request::states(page.path),
                Request::documentAttributes(page.path) });
        const auto children = replies[0].elements(pageSiblingsLookedAt);
        const auto bits = replies[1].states();
        const auto pageAttributes = replies[2].attributes();
        // Chromium's page is the one its parent holds; Firefox keeps every tab's page in its
        // place and shows one.
        // (value_or: GCC's optimiser takes a dereference behind `bits &&` for a read of nothing.)
        const quint64 stateBits = bits.value_or(0);
        const bool shown = tree == BrowserTree::chromium || (bits && hasState(stateBits, stateShowing));
        if (children && children->contains(page) && bits && shown && !hasState(stateBits, stateDefunct)
            && pageAttributes) {
            if (std::optional<QString> address = BrowserAddresses::ofDocument(*pageAttributes)) {
                return std::pair { page, *address };
            }
        }
        window.page.reset();
    }

    // A window that showed no page a moment ago is not searched again at once while it keeps its
    // name: a browser whose window is covered (by a shield) says that nothing in it is showing, and
    // a window that comes to show a page is named after it. The name is the one the front frame's
    // read took a moment ago, before the search, so that the name a hold keeps is never newer than
    // what the search found; empty where that read got no name.
    const Clock::TimePoint now = clock_.now();
    const std::optional<QString> frameName
        = window.title.isEmpty() ? std::nullopt : std::optional<QString>(window.title);
    if (window.noPage && now < window.noPage->until && (!frameName || *frameName == window.noPage->name)) {
        return std::nullopt;
    }
    const auto pages = requests_.search(server, window.frame, { roleDocumentWeb }, stateShowing, {}, shownPagesLookedAt)
                           .elements(shownPagesLookedAt);
    window.noPage = Window::NoPage { now + noPageInterval, frameName.value_or(QString()), {} };
    if (!pages) {
        return std::nullopt;
    }
    // The first page in tree order is the tab's own; pages inside it come after.
    for (const AccessibilityElement& page : *pages) {
        if (page.server != server) {
            continue;
        }
        const std::optional<QString> address = pageAddress(server, page.path);
        if (!address) {
            if (window.noPage->unpublished.isEmpty()) {
                window.noPage->unpublished = page.path;
            }
            continue;
        }
        const std::optional<AccessibilityElement> parent
            = requests_.call(server, Request::parent(page.path)).reference();
        if (!parent || parent->server != server) {
            continue;
        }
        window.page = page;
        window.pageParent = parent->path;
        window.noPage.reset();
        return std::pair { page, *address };
    }
    return std::nullopt;
}

AtSpiTabAddress::Bar AtSpiTabAddress::barAddress(
    const QString& server, Window& window, BrowserTree tree, const QString& pagePath, const QString& pageAddress)
{
    if (!window.addressBar) {
        const QMap<QString, QString> marks = tree == BrowserTree::gecko
            ? QMap<QString, QString> { { QStringLiteral("id"), QStringLiteral("urlbar-input") } }
            : QMap<QString, QString> { { QStringLiteral("class"), QStringLiteral("OmniboxViewViews") } };
        const auto bars = requests_.search(server, window.frame, {}, 0, marks, 1).elements(1);
        if (!bars || bars->isEmpty() || bars->constFirst().server != server) {
            return {};
        }
        window.addressBar = bars->constFirst().path;
    }
    // Its text and its states, asked at once.
    const QList<Reply> replies
        = requests_.callAll(server, { Request::text(*window.addressBar), Request::states(*window.addressBar) });
    const std::optional<QString> shown = replies[0].text();
    const std::optional<quint64> bits = replies[1].states();
    if (!shown || !bits) {
        // Gone or not answering: found again next time.
        window.addressBar.reset();
        return {};
    }
    // With the keyboard focus, and after it while text typed there is left in it, the bar holds
    // what the person typed, not where the tab is: what it held before counts.
    const QString showing = window.title + QLatin1Char('\n') + pagePath + QLatin1Char('\n') + pageAddress;
    std::optional<QString> committed
        = window.committedBar.read(showing, BrowserAddresses::fromBar(*shown), hasState(*bits, stateFocused));
    const bool editing = !committed && window.committedBar.edited();
    return { std::move(committed), editing };
}

std::optional<QString> AtSpiTabAddress::tabAddress(
    const QString& server, Window& window, BrowserTree tree, const QString& pagePath, const QString& pageAddress)
{
    if (!BrowserAddresses::isErrorPage(pageAddress)) {
        return pageAddress;
    }
    if (std::optional<QString> site = BrowserAddresses::erroredAddress(pageAddress)) {
        return site;
    }
    const Bar bar = barAddress(server, window, tree, pagePath, pageAddress);
    if (bar.editing) {
        return std::nullopt;
    }
    return bar.address.value_or(pageAddress);
}

} // namespace qst
