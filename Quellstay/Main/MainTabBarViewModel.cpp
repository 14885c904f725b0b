#include "Quellstay/Main/MainTabBarViewModel.h"

#include "QSTShared/Log.h"
#include "QSTToolKit/PushRouter.h"
#include "Quellstay/Main/RestrictRequestCardTexts.h"

#include <QPointer>

#include <algorithm>

namespace qst {

namespace {

bool sameRequests(const std::vector<RestrictRequest>& a, const std::vector<RestrictRequest>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const RestrictRequest& x, const RestrictRequest& y) { return x.requestId == y.requestId; });
}

} // namespace

MainTabBarViewModel::MainTabBarViewModel(RestrictRequestSource restrictRequests, PushRouter& router,
    Scheduler& scheduler, std::function<void()> onDidLogout, std::function<void()> syncTrigger, QObject* parent)
    : QObject(parent),
      restrictRequests_(std::move(restrictRequests)),
      router_(router),
      scheduler_(scheduler),
      onDidLogout_(std::move(onDidLogout)),
      syncTrigger_(std::move(syncTrigger))
{
    connect(&router_, &PushRouter::processedMessagesChanged, this, &MainTabBarViewModel::handlePushedRequestMessages);
}

MainTabBarViewModel::~MainTabBarViewModel()
{
    cancelClearing();
}

void MainTabBarViewModel::setSelectedTab(int tab)
{
    if (selectedTab_ == tab) {
        return;
    }
    selectedTab_ = tab;
    emit selectedTabChanged();
}

QString MainTabBarViewModel::currentRequestId() const
{
    return currentRequest_ ? QString::fromStdString(currentRequest_->requestId) : QString();
}

QString MainTabBarViewModel::cardTitle() const
{
    return currentRequest_ ? RestrictRequestCardTexts::forStatus(currentRequest_->status).title : QString();
}

QString MainTabBarViewModel::cardMessage() const
{
    return currentRequest_ ? RestrictRequestCardTexts::forStatus(currentRequest_->status).message : QString();
}

QString MainTabBarViewModel::cardTitleColor() const
{
    return RestrictRequestCardTexts::forStatus(currentRequest_ ? currentRequest_->status : std::nullopt).titleColor;
}

QString MainTabBarViewModel::cardBackground() const
{
    return RestrictRequestCardTexts::forStatus(currentRequest_ ? currentRequest_->status : std::nullopt).background;
}

void MainTabBarViewModel::handlePushedRequestMessages()
{
    const auto& messages = router_.processedMessages();
    if (messages.empty()) {
        return;
    }
    std::vector<std::string> ids;
    ids.reserve(messages.size());
    for (const auto& message : messages) {
        ids.push_back(message.id);
    }
    // A task of its own: the messages are cleared once their requests are fetched.
    auto task = handleBatch(std::move(ids));
}

QCoro::Task<void> MainTabBarViewModel::handleBatch(std::vector<std::string> ids)
{
    QPointer<MainTabBarViewModel> self(this);
    co_await fetchProcessedRestrictRequests(std::move(ids));
    if (self) {
        router_.clearProcessedMessages();
    }
}

QCoro::Task<void> MainTabBarViewModel::fetchProcessedRestrictRequests(std::vector<std::string> ids)
{
    QPointer<MainTabBarViewModel> self(this);
    std::vector<RestrictRequest> fetched;
    try {
        fetched = co_await restrictRequests_();
    } catch (const std::exception& error) {
        QST_LOG_DEBUG("The restrict requests could not be fetched: {}", error.what());
    }
    if (!self) {
        co_return;
    }
    std::vector<RestrictRequest> named;
    for (const std::string& id : ids) {
        const auto match = std::find_if(
            fetched.begin(), fetched.end(), [&id](const RestrictRequest& request) { return request.requestId == id; });
        if (match != fetched.end()) {
            named.push_back(*match);
        }
    }
    setProcessedRestrictRequests(std::move(named));
}

void MainTabBarViewModel::setProcessedRestrictRequests(std::vector<RestrictRequest> requests)
{
    // Observers hear a change only when the requests named differ.
    const bool changed = !sameRequests(processedRestrictRequests_, requests);
    processedRestrictRequests_ = std::move(requests);
    if (!changed) {
        return;
    }
    emit processedRestrictRequestsChanged();
    enqueueProcessedRequests(processedRestrictRequests_);
}

bool MainTabBarViewModel::isKnown(const std::string& requestId) const
{
    if (alreadyShownIDs_.count(requestId) != 0 || (currentRequest_ && currentRequest_->requestId == requestId)) {
        return true;
    }
    return std::any_of(requestsQueue_.begin(), requestsQueue_.end(),
        [&requestId](const RestrictRequest& queued) { return queued.requestId == requestId; });
}

void MainTabBarViewModel::enqueueDecisions(const std::vector<RestrictRequest>& requests)
{
    enqueueProcessedRequests(requests);
}

void MainTabBarViewModel::enqueueProcessedRequests(const std::vector<RestrictRequest>& requests)
{
    bool queued = false;
    for (const RestrictRequest& request : requests) {
        // A request still waiting for its partner has no decision to show.
        if (!request.status || isKnown(request.requestId)) {
            continue;
        }
        if (request.method == RestrictRequestMethod::logOut && request.status == RestrictMeStatus::approved
            && logOutAskedHere_ && !logOutAskedHere_(request.requestId)) {
            QST_LOG_INFO("An approved log-out that another installation of the account asked for ({}): this one "
                         "stays signed in",
                request.requestId);
            continue;
        }
        requestsQueue_.push_back(request);
        queued = true;
    }
    if (queued) {
        showNextRestrictRequest();
    }
}

void MainTabBarViewModel::showNextRestrictRequest()
{
    if (currentRequest_ || requestsQueue_.empty()) {
        return;
    }
    RestrictRequest next = std::move(requestsQueue_.front());
    requestsQueue_.pop_front();
    alreadyShownIDs_.insert(next.requestId);
    if (requestsQueue_.empty() && !processedRestrictRequests_.empty()) {
        processedRestrictRequests_.clear();
        emit processedRestrictRequestsChanged();
    }
    setCurrentRequest(std::move(next));
    handleShownRequest();
}

void MainTabBarViewModel::handleShownRequest()
{
    const RestrictRequest shown = *currentRequest_;
    if (shown.method == RestrictRequestMethod::logOut) {
        if (shown.status == RestrictMeStatus::approved && onDidLogout_) {
            // Off the card and handled before the log-out runs: nothing of it is left to act
            // again after the next sign-in.
            cancelClearing();
            setCurrentRequest(std::nullopt);
            const auto logout = onDidLogout_;
            logout();
            return;
        }
        scheduleClearing(shown.requestId);
        return;
    }
    if (syncTrigger_) {
        syncTrigger_();
    }
    scheduleClearing(shown.requestId);
}

void MainTabBarViewModel::scheduleClearing(const std::string& requestId)
{
    cancelClearing();
    clearingToken_ = scheduler_.schedule(kCardDuration, [this, requestId] {
        clearingToken_ = 0;
        // The clearing belongs to the decision it was made for.
        if (!currentRequest_ || currentRequest_->requestId != requestId) {
            return;
        }
        setCurrentRequest(std::nullopt);
        showNextRestrictRequest();
    });
}

void MainTabBarViewModel::cancelClearing()
{
    scheduler_.cancel(clearingToken_);
    clearingToken_ = 0;
}

void MainTabBarViewModel::refresh()
{
    if (syncTrigger_) {
        syncTrigger_();
    }
    if (onRefresh_) {
        onRefresh_();
    }
}

void MainTabBarViewModel::dismissCurrentRequest()
{
    if (!currentRequest_) {
        return;
    }
    cancelClearing();
    setCurrentRequest(std::nullopt);
    showNextRestrictRequest();
}

void MainTabBarViewModel::setCurrentRequest(std::optional<RestrictRequest> request)
{
    currentRequest_ = std::move(request);
    emit currentRequestChanged();
}

void MainTabBarViewModel::clearSessionState()
{
    // The next session's window opens at its first tab.
    setSelectedTab(0);
    cancelClearing();
    requestsQueue_.clear();
    if (!processedRestrictRequests_.empty()) {
        processedRestrictRequests_.clear();
        emit processedRestrictRequestsChanged();
    }
    if (currentRequest_) {
        setCurrentRequest(std::nullopt);
    }
}

} // namespace qst
