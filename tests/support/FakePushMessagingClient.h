#pragma once

#include "QSTRepository/Account/PushMessagingClientProtocol.h"
#include "QSTRepository/Account/PushMessagingError.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qst::test {

// A push-messaging client scripted by the test. Each token request takes the next queued answer,
// or the standing one when the queue is empty: a token (the empty text included) or a failure.
// With `answerLater` set, answers arrive after a turn of the event loop, as a real client's do.
class FakePushMessagingClient final : public PushMessagingClientProtocol {
public:
    struct Answer {
        std::optional<std::string> token; // no value: the request fails with `failure`
        std::string failure = "push service unavailable";
    };

    static Answer token(std::string value) { return { std::move(value), {} }; }
    static Answer failure(std::string description) { return { std::nullopt, std::move(description) }; }

    // Every request without a queued answer gets this one.
    Answer standing = token("push-token-0");
    std::deque<Answer> queued;
    bool answerLater = false;
    // Run at each token request, before it is answered.
    std::function<void()> onRequest;

    int tokenRequests = 0;
    std::vector<QByteArray> deviceTokens;
    std::optional<std::string> current;

    // Makes `value` the current token and tells the handler, as the service does on a change.
    void changeToken(std::string value)
    {
        current = std::move(value);
        if (handler_) {
            handler_();
        }
    }

    void setDeviceToken(const QByteArray& deviceToken) override { deviceTokens.push_back(deviceToken); }
    std::optional<std::string> currentRegistrationToken() const override { return current; }

    QCoro::Task<std::string> fetchRegistrationToken() override
    {
        ++tokenRequests;
        if (onRequest) {
            onRequest();
        }
        Answer answer = standing;
        if (!queued.empty()) {
            answer = queued.front();
            queued.pop_front();
        }
        if (answerLater) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        }
        if (!answer.token) {
            throw PushMessagingError(answer.failure);
        }
        co_return *answer.token;
    }

    void setRegistrationTokenHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

private:
    std::function<void()> handler_;
};

} // namespace qst::test
