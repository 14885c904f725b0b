#include "Quellstay/Main/RestrictRequestPoller.h"

#include "QSTShared/Log.h"
#include "Quellstay/Common/SessionState.h"

#include <QPointer>

#include <utility>
#include <vector>

namespace qst {

RestrictRequestPoller::RestrictRequestPoller(
    RestrictRequestSource restrictRequests, DecisionSink decided, Scheduler& scheduler, QObject* parent)
    : QObject(parent),
      restrictRequests_(std::move(restrictRequests)),
      decided_(std::move(decided)),
      scheduler_(scheduler)
{
}

RestrictRequestPoller::~RestrictRequestPoller()
{
    scheduler_.cancel(nextPoll_);
}

void RestrictRequestPoller::start()
{
    if (polling_) {
        return;
    }
    polling_ = true;
    scheduleNext();
    pollNow();
}

void RestrictRequestPoller::stop()
{
    polling_ = false;
    ++session_;
    inFlight_ = false;
    pollAgain_ = false;
    heldForAccount_ = false;
    failing_ = false;
    seen_.reset();
    scheduler_.cancel(nextPoll_);
    nextPoll_ = 0;
}

void RestrictRequestPoller::setSessionState(SessionState* session)
{
    if (sessionState_) {
        disconnect(sessionState_, nullptr, this, nullptr);
    }
    sessionState_ = session;
    if (sessionState_) {
        connect(sessionState_, &SessionState::refusedChanged, this, [this](bool refused) {
            // The decisions made while the session was refused are looked for at once.
            if (!refused) {
                pollNow();
            }
        });
        connect(sessionState_, &SessionState::accountConfirmed, this, [this] {
            if (std::exchange(heldForAccount_, false)) {
                pollNow();
            }
        });
    }
}

void RestrictRequestPoller::pollNow()
{
    if (!polling_) {
        return;
    }
    if (sessionState_ && sessionState_->isRefused()) {
        QST_LOG_DEBUG("The partners' decisions are not polled while the service refuses the session");
        return;
    }
    if (sessionState_ && !sessionState_->confirmedAccountId()) {
        QST_LOG_DEBUG("The partners' decisions are polled once the service has named the session's account");
        heldForAccount_ = true;
        return;
    }
    if (inFlight_) {
        pollAgain_ = true;
        return;
    }
    auto task = poll();
}

void RestrictRequestPoller::scheduleNext()
{
    scheduler_.cancel(nextPoll_);
    // The next tick is due whatever becomes of this one's poll (a slow answer skips a tick).
    nextPoll_ = scheduler_.schedule(kInterval, [this] {
        nextPoll_ = 0;
        scheduleNext();
        pollNow();
    });
}

QCoro::Task<void> RestrictRequestPoller::poll()
{
    QPointer<RestrictRequestPoller> self(this);
    const std::uint64_t session = session_;
    inFlight_ = true;
    std::optional<std::vector<RestrictRequest>> requests;
    std::string failure;
    try {
        requests = co_await restrictRequests_();
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown error";
    }
    if (!self || session != session_) {
        co_return;
    }
    inFlight_ = false;
    if (std::exchange(pollAgain_, false)) {
        // Once this one's decisions are handed on.
        scheduler_.schedule(std::chrono::milliseconds(0), [self, session] {
            if (self && session == self->session_) {
                self->pollNow();
            }
        });
    }
    if (!requests) {
        // Once per run of failures: a service away for hours writes one line, not one a minute.
        if (!failing_) {
            QST_LOG_WARNING("Polling the partners' decisions failed: {}", failure);
            failing_ = true;
        }
        co_return;
    }
    if (failing_) {
        QST_LOG_INFO("Polling the partners' decisions works again.");
        failing_ = false;
    }
    std::map<std::string, std::optional<RestrictMeStatus>> now;
    std::vector<RestrictRequest> decided;
    for (const RestrictRequest& request : *requests) {
        now[request.requestId] = request.status;
        if (!request.status) {
            continue;
        }
        if (!seen_) {
            if (awaited_ && awaited_(request)) {
                decided.push_back(request);
            }
            continue;
        }
        const auto before = seen_->find(request.requestId);
        if (before == seen_->end() || before->second != request.status) {
            decided.push_back(request);
        }
    }
    seen_ = std::move(now);
    if (!decided.empty() && decided_) {
        decided_(std::move(decided));
    }
}

} // namespace qst
