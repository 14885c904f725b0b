#include "QSTPlatform/linux/AtSpiBrowserAccess.h"

namespace qst {

using namespace atspi;

AtSpiBrowserAccess::AtSpiBrowserAccess(const Clock& clock, Limits limits)
    : clock_(clock),
      limits_(limits),
      requests_(clock, { limits.callTimeout, limits.searchTimeout }),
      connections_(clock, requests_),
      windows_(clock, requests_),
      tabAddress_(clock, requests_),
      tabs_(clock, requests_, windows_, tabAddress_),
      closer_(requests_, windows_, tabs_)
{
    connections_.departed = [this](const QString& server) { forgetServer(server); };
}

AtSpiBrowserAccess::~AtSpiBrowserAccess() = default;

void AtSpiBrowserAccess::setUnpublishedListener(std::function<void(const RunningApplication&)> listener)
{
    connections_.setUnpublishedListener(std::move(listener));
}

void AtSpiBrowserAccess::beginTick()
{
    requests_.beginTick();
    // What this tick reads is read anew.
    keptAddress_.reset();
}

void AtSpiBrowserAccess::forgetFound()
{
    windows_.forgetAll();
    keptAddress_.reset();
    keptTitles_.reset();
}

void AtSpiBrowserAccess::catchUp()
{
    if (requests_.takeNewConnection()) {
        // Paths found over another connection may name other elements now.
        connections_.forgetAll();
        forgetFound();
    }
    for (const QString& server : requests_.takeDeparted()) {
        forgetServer(server);
    }
}

void AtSpiBrowserAccess::forgetServer(const QString& server)
{
    connections_.forget(server);
    requests_.forget(server);
    windows_.forget(server);
}

BrowserAccess::Result<QString> AtSpiBrowserAccess::readActiveTabURL(const RunningApplication& browser, BrowserTree tree)
{
    const Result<QString> server = connections_.serverOf(browser, tree);
    if (!server.value) {
        return server;
    }
    const Result<AtSpiBrowserWindows::WindowFrame> frame = windows_.front(*server.value, browser);
    if (!frame.value) {
        return Result<QString>::failed(frame.failure);
    }
    const QString name = AtSpiBrowserConnections::nameOf(browser);
    AtSpiBrowserWindows::Window& front = windows_.window(*server.value, frame.value->frame);
    if (const auto page = tabAddress_.shownPage(*server.value, front, tree)) {
        if (const std::optional<QString> address
            = tabAddress_.tabAddress(*server.value, front, tree, page->first.path, page->second)) {
            return Result<QString>::success(*address);
        }
        return Result<QString>::failed(
            name + QStringLiteral(" shows its error page while its address bar is being edited"));
    }
    // Firefox under a shield says that none of its pages is shown, yet each tab's page publishes
    // its address: the selected tab's, found now, is the tab in front's. (The window's title
    // follows another tab at once and its address bar only a moment later.)
    if (tree == BrowserTree::gecko) {
        if (std::optional<QString> address = tabs_.selectedTabAddress(*server.value, front, tree)) {
            return Result<QString>::success(*address);
        }
    }
    // The bar only where no page publishes its address, and not while the person is typing in it;
    // what the window shows is the page found without one, where there is one.
    const AtSpiTabAddress::Bar bar
        = tabAddress_.barAddress(*server.value, front, tree, front.noPage ? front.noPage->unpublished : QString(), {});
    if (bar.address) {
        return Result<QString>::success(*bar.address);
    }
    if (bar.editing) {
        return Result<QString>::failed(
            name + QStringLiteral(" publishes no address while its address bar is being edited"));
    }
    if (requests_.isQuiet(*server.value)) {
        return Result<QString>::failed(name + QStringLiteral(" does not answer"));
    }
    return Result<QString>::failed(name + QStringLiteral(" publishes no address"));
}

BrowserAccess::Result<QString> AtSpiBrowserAccess::activeTabURL(const RunningApplication& browser, BrowserTree tree)
{
    const Clock::TimePoint now = clock_.now();
    if (keptAddress_ && keptAddress_->process == browser.processIdentifier) {
        return keptAddress_->answer;
    }
    catchUp();
    Result<QString> answer = readActiveTabURL(browser, tree);
    keptAddress_ = Kept<QString> { browser.processIdentifier, now, answer };
    return answer;
}

BrowserAccess::Result<QStringList> AtSpiBrowserAccess::tabTitles(const RunningApplication& browser, BrowserTree tree)
{
    const Clock::TimePoint now = clock_.now();
    if (keptTitles_ && keptTitles_->process == browser.processIdentifier && now >= keptTitles_->at
        && now - keptTitles_->at < limits_.titlesLifetime) {
        return keptTitles_->answer;
    }
    catchUp();
    const auto keep = [&](Result<QStringList> answer) {
        keptTitles_ = Kept<QStringList> { browser.processIdentifier, now, answer };
        return answer;
    };
    const Result<QString> server = connections_.serverOf(browser, tree);
    if (!server.value) {
        return keep(Result<QStringList>::failed(server.failure));
    }
    const Result<AtSpiBrowserWindows::WindowFrame> front = windows_.front(*server.value, browser);
    if (!front.value) {
        return keep(Result<QStringList>::failed(front.failure));
    }
    return keep(tabs_.titles(*server.value, browser, tree, *front.value));
}

BrowserAccess::Result<int> AtSpiBrowserAccess::closeTabs(const RunningApplication& browser, BrowserTree tree,
    const std::function<bool(const QString&)>& matches, std::optional<quint32> window)
{
    catchUp();
    const AtSpiBrowserRequests::Patience patience(requests_);
    const Result<QString> server = connections_.serverOf(browser, tree);
    if (!server.value) {
        return Result<int>::failed(server.failure);
    }
    keptAddress_.reset();
    keptTitles_.reset();
    return Result<int>::success(closer_.closeTabs(*server.value, browser, tree, matches, window));
}

} // namespace qst
