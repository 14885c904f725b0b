#pragma once

#include "QSTRepository/Account/RestrictMeStatus.h"
#include "QSTShared/Scheduler.h"
#include "Quellstay/Common/SessionScopedState.h"
#include "Quellstay/Main/RestrictRequestSource.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qst {

class SessionState;

// Where no push service reaches the device, partners' decisions come by polling: while a session
// exists the user's restrict requests are fetched every kInterval (and on demand, with each
// refresh of the main window, and as soon as a change that passed the Safe Wall has been sent), and
// the requests whose decision is new since the previous poll go,
// as fetched, to the decision queue of the main window: the one fetch serves the card. The first
// poll of a session only takes note of the decisions already made. A failed poll is logged once
// per run of failures, and again when polling works once more. While the service refuses the
// session (setSessionState) nothing is polled, on the tick or on demand; once it takes the session
// again, a poll runs at once. Nor is anything polled before the service has named the session's
// account (SessionState::confirmedAccountId): a session read from the keyring may be another
// account's, whose decisions are not this one's; a poll held for it runs once it is named. Log-out
// stops the polling.
// Main thread only.
class RestrictRequestPoller : public QObject, public SessionScopedState {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval { 60000 };
    // Receives the requests whose decision is new, in the order the service lists them.
    using DecisionSink = std::function<void(std::vector<RestrictRequest>)>;

    // `scheduler` must outlive the poller.
    RestrictRequestPoller(
        RestrictRequestSource restrictRequests, DecisionSink decided, Scheduler& scheduler, QObject* parent = nullptr);
    ~RestrictRequestPoller() override;

    // Polls now and then every kInterval; nothing when already polling.
    void start();
    // Stops polling; a poll under way is dropped. The next start() takes note afresh.
    void stop();
    bool isPolling() const { return polling_; }
    // A poll waits for the service's answer.
    bool isFetching() const { return inFlight_; }
    // A poll now, while polling. One runs at a time: asked for while one is under way, the next
    // follows it, so that what the service has taken since that one was sent is seen.
    void pollNow();
    // The state of the session whose refusal, or account not yet named, holds the polls (not owned;
    // none: never held).
    void setSessionState(SessionState* session);
    // The requests whose decision this installation waits for even across launches (its own
    // log-out request): at the first poll of a session, their decisions already made go on too,
    // so that one made while Quellstay was closed is acted on.
    void setAwaited(std::function<bool(const RestrictRequest&)> awaited) { awaited_ = std::move(awaited); }

    // Log-out.
    void clearSessionState() override { stop(); }

private:
    QCoro::Task<void> poll();
    void scheduleNext();

    RestrictRequestSource restrictRequests_;
    DecisionSink decided_;
    Scheduler& scheduler_;
    SessionState* sessionState_ = nullptr;
    std::function<bool(const RestrictRequest&)> awaited_;
    bool polling_ = false;
    bool inFlight_ = false;
    // A poll was asked for while one was under way.
    bool pollAgain_ = false;
    // A poll was asked for before the service named the session's account.
    bool heldForAccount_ = false;
    // Bumped by stop(): a poll of an earlier session does not report.
    std::uint64_t session_ = 0;
    // The last poll failed: the failure has been logged.
    bool failing_ = false;
    Scheduler::Token nextPoll_ = 0;
    // The decision of each request at the previous poll; none before the first.
    std::optional<std::map<std::string, std::optional<RestrictMeStatus>>> seen_;
};

} // namespace qst
