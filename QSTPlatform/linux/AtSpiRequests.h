#pragma once

#include "QSTPlatform/AccessibilityElement.h"
#include "QSTPlatform/AccessibilityResult.h"
#include "QSTPlatform/AccessibilityStatus.h"
#include "QSTPlatform/linux/AtSpiProtocol.h"
#include "QSTShared/Clock.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QDBusConnection;

namespace qst {

// The questions that a reader asks other applications over the accessibility bus, within a budget
// of time.
//
// Every request waits at most `callTimeout`; an application that lets one time out is not asked
// again in the same budget period and answers `cannotComplete` at once, so a hung application
// costs one time-out per period. A budget period opens when openPeriodIfDue() is called and the
// previous one is at least `budgetPeriod` old (so that the checks of one tick share it), or with
// the first request; once `budget` has passed since it opened, every request answers
// `cannotComplete` at once, so a slow application costs the main thread at most `budget` per
// period. This process's own connections are never asked: they would have to answer on the
// thread that waits.
//
// Main thread only.
class AtSpiRequests {
public:
    struct Limits {
        std::chrono::milliseconds callTimeout;
        std::chrono::milliseconds budget;
        std::chrono::milliseconds budgetPeriod;
    };

    // What one request asks of an element: the element itself (an unknown object means that
    // the element is gone) or one of its optional interfaces (the element may lack it).
    enum class Target { element, optionalInterface };

    struct Reply {
        AccessibilityStatus status = AccessibilityStatus::failure;
        QDBusMessage message;
    };

    AtSpiRequests(const Clock& clock, Limits limits);
    ~AtSpiRequests();
    AtSpiRequests(const AtSpiRequests&) = delete;
    AtSpiRequests& operator=(const AtSpiRequests&) = delete;

    const Limits& limits() const { return limits_; }

    // Told when a period opens, and when a new connection makes what was learnt over the old one
    // void, before the request that opened it is sent.
    void setPeriodListener(std::function<void(Clock::TimePoint)> listener) { periodListener_ = std::move(listener); }
    void setConnectionListener(std::function<void()> listener) { connectionListener_ = std::move(listener); }

    // Opens a period when the last one is at least `budgetPeriod` old, or when the clock went back.
    void openPeriodIfDue();
    // The number of the period open now (0 before the first).
    quint64 period() const { return period_; }
    std::chrono::milliseconds remainingBudget() const;
    // Whether `server` let a request time out in this period.
    bool isUnresponsive(const QString& server) const { return unresponsive_.contains(server); }

    // The connection to the accessibility bus, opened when needed; null while there is none.
    QDBusConnection* connection();
    // The connection as last opened, without opening one; null while there is none.
    QDBusConnection* current() const { return connection_; }
    // Increases with every connection opened.
    quint64 generation() const { return generation_; }

    // `server` is a connection of this process.
    void markOwn(const QString& server) { own_.insert(server); }

    // A request sent (none when the budget is spent, the application does not answer or is this
    // one), its answer, and the two in one.
    std::optional<QDBusPendingCall> send(const QString& server, const QString& path, const QString& interface,
        const QString& member, const QVariantList& arguments);
    Reply receive(std::optional<QDBusPendingCall> pending, const QString& server, Target target);
    Reply call(const QString& server, const QString& path, const QString& interface, const QString& member,
        const QVariantList& arguments, Target target);

    // Questions asked at once: each is sent when asked, and once all are, their answers are taken
    // in the order asked, each by its own receiver. One wait for them all instead of one each.
    class Batch {
    public:
        explicit Batch(AtSpiRequests& requests) : requests_(requests) { }
        void ask(const AccessibilityElement& element, const QString& interface, const QString& member,
            const QVariantList& arguments, Target target, std::function<void(const Reply&)> take);
        void receiveAll();

    private:
        struct Asked {
            QString server;
            Target target;
            std::optional<QDBusPendingCall> pending;
            std::function<void(const Reply&)> take;
        };
        AtSpiRequests& requests_;
        std::vector<Asked> asked_;
    };

    // The requests sent to other processes so far, for measuring what a tick costs.
    quint64 requestsSent() const { return requestsSent_; }

    // What an answer says: a role, a text (without the characters that stand for children), a
    // property's text, a state set, a list of children.
    static AccessibilityResult<quint32> roleOf(const Reply& reply);
    static AccessibilityResult<QString> textOf(const Reply& reply);
    static AccessibilityResult<QString> propertyOf(const Reply& reply);
    static AccessibilityResult<quint64> statesOf(const Reply& reply);
    static AccessibilityResult<QList<AccessibilityElement>> childrenOf(const Reply& reply);

    // Children taken from one list, at most: more than any walk visits.
    static constexpr int maximumChildren = 20'000;

private:
    const Clock& clock_;
    const Limits limits_;
    atspi::Connection bus_;
    QDBusConnection* connection_ = nullptr;
    quint64 generation_ = 0;
    std::optional<Clock::TimePoint> periodStart_;
    quint64 period_ = 0;
    quint64 requestsSent_ = 0;
    QSet<QString> unresponsive_;
    QSet<QString> own_;
    std::function<void(Clock::TimePoint)> periodListener_;
    std::function<void()> connectionListener_;
};

} // namespace qst
