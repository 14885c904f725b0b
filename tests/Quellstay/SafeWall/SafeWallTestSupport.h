#pragma once

// The Safe Wall tests run the gate's models over the real store, flow and wait service, with a
// manual clock and scheduler. Partners come from the fake service through the real user
// repository; the Safe Wall repository is a fake that behaves like the service (a create makes
// the configuration, an update changes it) and records each call. The preferences store is a
// real settings file, so that a "restart" reads back what the previous run wrote.

#include "tests/Quellstay/Stores/StoresTestSupport.h"

#include "Quellstay/SafeWall/BlockActionNavigationFlow.h"
#include "Quellstay/SafeWall/SafeWallActionCatalog.h"
#include "Quellstay/SafeWall/SafeWallWaitService.h"
#include "Quellstay/Stores/SafeWallConfigStore.h"

#include "QSTNetwork/SessionError.h"
#include "QSTRepository/Account/PreferencesRepository.h"
#include "QSTRepository/Account/UserRepository.h"
#include "QSTRepository/Protection/SafeWallRepositoryProtocol.h"
#include "QSTShared/Clock.h"

#include "ManualScheduler.h"

#include <QCoro/QCoroTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qst::test {

using namespace std::chrono_literals;

// The time of a manual scheduler: it moves as the scheduler runs its callbacks, each at its own
// moment. A jump (the machine asleep, the application closed) moves it without running anything.
class ManualSchedulerClock final : public Clock {
public:
    ManualSchedulerClock(const ManualScheduler& scheduler, TimePoint start) : scheduler_(scheduler), start_(start) { }

    TimePoint now() const override { return start_ + jumped_ + scheduler_.elapsed(); }
    template <typename Rep, typename Period> void advance(std::chrono::duration<Rep, Period> by)
    {
        jumped_ += std::chrono::duration_cast<TimePoint::duration>(by);
    }

private:
    const ManualScheduler& scheduler_;
    TimePoint start_;
    TimePoint::duration jumped_ { 0 };
};

// Lets a test hold an action half-way: the action waits on it until the test opens it (the
// waiting action goes on at the next turn of the event loop).
class Latch {
public:
    Latch() { timer_.setSingleShot(true); }

    QCoro::Task<void> wait()
    {
        if (!open_) {
            // Awaited as a running timer (not through its private timeout signal), held until
            // open() makes it fire.
            if (!timer_.isActive()) {
                timer_.start(std::chrono::hours(1));
            }
            co_await timer_;
        }
    }
    void open()
    {
        open_ = true;
        timer_.start(0);
    }

private:
    bool open_ = false;
    QTimer timer_;
};

class FakeSafeWallRepository final : public SafeWallRepositoryProtocol {
public:
    struct Call {
        std::string method; // "create" or "update"
        SafeWallConfig::UnlockRule unlockRule;
        std::optional<std::int64_t> waitTime;
        std::optional<SafeWallApprovalRequest> approval;
    };

    // The configuration the "service" holds; none until created.
    std::optional<SafeWallConfig> config;
    std::vector<Call> calls;
    // Errors for the next create or update calls, in order.
    std::deque<std::exception_ptr> failures;
    // Called at each create or update, before it fails or succeeds (the service answering).
    std::function<void()> onCall;

    QCoro::Task<std::optional<std::string>> fetchPrimaryPartnerId() override
    {
        co_return config ? config->primaryPartner() : std::nullopt;
    }
    QCoro::Task<SafeWallConfig> fetchSafeWallConfig() override
    {
        if (!config) {
            throw SessionError::serverError("Safe Wall config not found");
        }
        co_return *config;
    }
    QCoro::Task<void> updatePrimaryPartner(std::string) override { co_return; }
    QCoro::Task<void> createSafeWallConfig(SafeWallConfig::UnlockRule unlockRule, std::optional<std::int64_t> waitTime,
        std::optional<SafeWallApprovalRequest> approval) override
    {
        record("create", unlockRule, waitTime, std::move(approval));
        co_return;
    }
    QCoro::Task<void> updateSafeWallConfig(SafeWallConfig::UnlockRule unlockRule, std::optional<std::int64_t> waitTime,
        std::optional<SafeWallApprovalRequest> approval) override
    {
        record("update", unlockRule, waitTime, std::move(approval));
        co_return;
    }

private:
    void record(std::string method, SafeWallConfig::UnlockRule unlockRule, std::optional<std::int64_t> waitTime,
        std::optional<SafeWallApprovalRequest> approval)
    {
        calls.push_back({ method, unlockRule, waitTime, approval });
        if (onCall) {
            onCall();
        }
        if (!failures.empty()) {
            const std::exception_ptr failure = failures.front();
            failures.pop_front();
            std::rethrow_exception(failure);
        }
        const std::optional<std::string> primary = config ? config->primaryPartner() : std::nullopt;
        config = SafeWallConfig("sw-1", unlockRule, waitTime.value_or(0), primary);
    }
};

// One partner-notification record as the service answers it.
inline std::string partnerJson(const std::string& id, const std::string& name, const std::string& phone = "")
{
    const std::string phoneModel = phone.empty() ? "" : R"(,"phoneModel":{"number":")" + phone + R"(","isValid":true})";
    return R"({"user":"u-1","partner":{"_id":")" + id + R"(","email":")" + id + R"(@example.com","fullName":")" + name
        + "\"" + phoneModel + "}}";
}

inline SafeWallConfig waitConfig(std::optional<std::int64_t> minutes)
{
    return SafeWallConfig("sw-1", SafeWallConfig::UnlockRule::timePassed, minutes, std::nullopt);
}

class SafeWallTest : public StoreServiceTest {
protected:
    QTemporaryDir folder;
    PreferencesRepository preferences { folder.filePath(QStringLiteral("preferences.ini")) };
    UserRepository userRepository { client, preferences };
    FakeSafeWallRepository safeWallRepository;
    SafeWallConfigStore store { userRepository, safeWallRepository };
    ManualScheduler scheduler;
    ManualSchedulerClock clock { scheduler, std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50)) };
    SafeWallActionCatalog catalog;
    BlockActionNavigationFlow flow;
    std::unique_ptr<SafeWallWaitService> waits = makeWaits();

    std::unique_ptr<SafeWallWaitService> makeWaits()
    {
        return std::make_unique<SafeWallWaitService>(preferences, catalog, clock, scheduler);
    }

    // The service's partner list for the next fetches.
    void servePartners(const std::vector<std::string>& partners)
    {
        std::string list;
        for (const std::string& partner : partners) {
            list += (list.empty() ? "" : ",") + partner;
        }
        service.respond("GET", "/partner-notification", { 200, "[" + list + "]" });
    }

    // Puts `config` on the "service" and fetches it, with the partners, into the store.
    void loadStore(std::optional<SafeWallConfig> config, const std::vector<std::string>& partners = {})
    {
        safeWallRepository.config = std::move(config);
        servePartners(partners);
        await(store.fetchConfig());
    }
};

} // namespace qst::test
