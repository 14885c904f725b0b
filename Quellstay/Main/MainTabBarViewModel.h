#pragma once

#include "QSTRepository/Account/RestrictRequest.h"
#include "QSTShared/Scheduler.h"
#include "Quellstay/Common/SessionScopedState.h"
#include "Quellstay/Main/RestrictRequestSource.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qst {

class PushRouter;

// The main window's state: the selected tab and the road of partners' decisions from the push
// router to the decision card.
//
// A batch of request-status messages (push) makes the model fetch the user's restrict requests and
// keep those that the messages name; the poll hands the requests it fetched to the same queue
// (enqueueDecisions). Decisions not seen before are queued and put on the card one at
// a time. The model alone owns the card: a decision is handled exactly once, when it is put on
// the card (an approved log-out signs out; a decision on any other kind of request syncs the
// protection data), and the card clears itself after kCardDuration; closing it only dismisses it.
// Whenever the card clears, the next queued decision is put on it. A request without a decision
// is never shown.
//
// Log-out goes back to the first tab and empties the queue, the card and the processed list; the
// identifiers of the decisions shown are kept for the life of the process, so that no decision
// acts twice, also across sign-ins. Main thread only.
class MainTabBarViewModel : public QObject, public SessionScopedState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The start-up coordinator makes the main window's view model")
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(bool hasCurrentRequest READ hasCurrentRequest NOTIFY currentRequestChanged)
    Q_PROPERTY(QString currentRequestId READ currentRequestId NOTIFY currentRequestChanged)
    Q_PROPERTY(QString cardTitle READ cardTitle NOTIFY currentRequestChanged)
    Q_PROPERTY(QString cardMessage READ cardMessage NOTIFY currentRequestChanged)
    // Names in the colour catalogue.
    Q_PROPERTY(QString cardTitleColor READ cardTitleColor NOTIFY currentRequestChanged)
    Q_PROPERTY(QString cardBackground READ cardBackground NOTIFY currentRequestChanged)

public:
    // How long a decision stays on the card.
    static constexpr std::chrono::milliseconds kCardDuration { 5000 };

    // `onDidLogout` signs out; `syncTrigger` starts a sync of the protection data unless one runs.
    // `router` and `scheduler` must outlive the model.
    MainTabBarViewModel(RestrictRequestSource restrictRequests, PushRouter& router, Scheduler& scheduler,
        std::function<void()> onDidLogout, std::function<void()> syncTrigger, QObject* parent = nullptr);
    ~MainTabBarViewModel() override;

    int selectedTab() const { return selectedTab_; }
    void setSelectedTab(int tab);

    const std::vector<RestrictRequest>& processedRestrictRequests() const { return processedRestrictRequests_; }
    const std::optional<RestrictRequest>& currentRequest() const { return currentRequest_; }
    const std::deque<RestrictRequest>& requestsQueue() const { return requestsQueue_; }
    const std::set<std::string>& alreadyShownIDs() const { return alreadyShownIDs_; }

    bool hasCurrentRequest() const { return currentRequest_.has_value(); }
    QString currentRequestId() const;
    QString cardTitle() const;
    QString cardMessage() const;
    QString cardTitleColor() const;
    QString cardBackground() const;

    // Fetches the restrict requests and sets processedRestrictRequests to those that `ids` name,
    // in that order (an id without a match adds nothing). A failed fetch counts as no requests.
    // Never fails.
    QCoro::Task<void> fetchProcessedRestrictRequests(std::vector<std::string> ids);

    // The decision queue: requests fetched elsewhere (the poll) whose decisions are to be shown,
    // as they are, without fetching them again. Requests without a decision, or already queued or
    // shown, are skipped.
    void enqueueDecisions(const std::vector<RestrictRequest>& requests);

    // The header's refresh: a sync of the protection data (unless one runs), then what
    // setOnRefresh() adds.
    Q_INVOKABLE void refresh();
    void setOnRefresh(std::function<void()> onRefresh) { onRefresh_ = std::move(onRefresh); }

    // Whether this installation asked for the log-out request of that id. An approved log-out
    // that it did not ask for (another data folder's, another device's) is neither shown nor
    // carried out: this installation stays signed in and protecting. Unset, every one is this
    // installation's.
    void setLogOutAskedHere(std::function<bool(const std::string& requestId)> askedHere)
    {
        logOutAskedHere_ = std::move(askedHere);
    }

    // The card's close button: the decision goes from the card (it was handled when shown) and
    // the next queued one comes.
    Q_INVOKABLE void dismissCurrentRequest();

    // Log-out.
    void clearSessionState() override;

signals:
    void selectedTabChanged();
    void currentRequestChanged();
    void processedRestrictRequestsChanged();

private:
    void handlePushedRequestMessages();
    QCoro::Task<void> handleBatch(std::vector<std::string> ids);
    void setProcessedRestrictRequests(std::vector<RestrictRequest> requests);
    void enqueueProcessedRequests(const std::vector<RestrictRequest>& requests);
    void showNextRestrictRequest();
    void handleShownRequest();
    void scheduleClearing(const std::string& requestId);
    void cancelClearing();
    void setCurrentRequest(std::optional<RestrictRequest> request);
    bool isKnown(const std::string& requestId) const;

    RestrictRequestSource restrictRequests_;
    PushRouter& router_;
    Scheduler& scheduler_;
    std::function<void()> onDidLogout_;
    std::function<void()> syncTrigger_;
    std::function<void()> onRefresh_;
    std::function<bool(const std::string&)> logOutAskedHere_;

    int selectedTab_ = 0;
    std::vector<RestrictRequest> processedRestrictRequests_;
    std::optional<RestrictRequest> currentRequest_;
    std::deque<RestrictRequest> requestsQueue_;
    std::set<std::string> alreadyShownIDs_;
    Scheduler::Token clearingToken_ = 0;
};

} // namespace qst
