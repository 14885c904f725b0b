#pragma once

// A start-up coordinator over the shell's fakes against the fake service, as the shell's and the
// whole application's tests build it: the service answers every route with "{}" but those the
// test scripts, no push service, a stored device id, and a manual scheduler.

#include "ShellTestSupport.h"

#include "Quellstay/Shell/StartupCoordinator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qst::test {

// The answer of "/user/info" for Jane Doe (id "u-1") with this onboarding progress.
inline std::string startupUserJson(const std::string& onboarding = "OnboardingProgress.home")
{
    return R"({"__v":1,"_id":"u-1","created":"2024-03-05T10:20:30.123Z","email":"jane@example.org","emotions":[],
        "firstName":"Jane","isOnBoardingDone":")"
        + onboarding + R"(","journey":"j","knownTriggers2":[],"lastName":"Doe","monitoringStatus":"active",
        "otherTriggers":[],"rapidUninstalled":false,"timeZone":"Europe/Berlin","why":"family"})";
}

class StartupCoordinatorFixture : public ::testing::Test {
protected:
    inline static const std::string kDeviceId = "5f0c4a53-0d9e-4b59-9a53-0c4f9a1e7d21";

    FakeService service; // first: its connections close before it stops
    Journal journal;
    QQmlEngine engine;
    FakePushMessagingClient push;
    TestStartupFactory factory { journal, engine, push };
    ManualScheduler scheduler;
    LogCapture log;
    std::unique_ptr<StartupCoordinator> coordinator;

    void SetUp() override
    {
        qputenv("QUELLSTAY_API_BASE_URL", QByteArray::fromStdString(service.baseUrl()));
        LazyURL::resetAll();
        push.standing = FakePushMessagingClient::failure("no push service");
        factory.keychainItems.deviceId = kDeviceId;
        service.respondToOthers({ 200, "{}" });
        service.respond("GET", "/trigger-blocks/user-trigger-blocks", { 200, "[]" });
        service.respond("GET", "/partner-notification", { 200, "[]" });
        coordinator = std::make_unique<StartupCoordinator>(factory, scheduler);
    }

    void TearDown() override
    {
        coordinator.reset();
        drainEvents();
        qunsetenv("QUELLSTAY_API_BASE_URL");
        LazyURL::resetAll();
    }

    // The titles of the windows on screen.
    std::vector<std::string> openWindows() const
    {
        std::vector<std::string> titles;
        for (const auto& window : factory.windows) {
            if (window->open) {
                titles.push_back(window->page.title.toStdString());
            }
        }
        return titles;
    }

    // Fails with the windows on screen and what the application logged, so that a start-up that
    // went another way says which.
    ::testing::AssertionResult waitForWindows(const std::vector<std::string>& titles)
    {
        if (waitUntil([&] { return openWindows() == titles; })) {
            return ::testing::AssertionSuccess();
        }
        ::testing::AssertionResult failure = ::testing::AssertionFailure() << "windows on screen:";
        for (const std::string& title : openWindows()) {
            failure << " \"" << title << "\"";
        }
        failure << "\nlog:";
        for (const std::string& line : log.lines()) {
            failure << "\n  " << line;
        }
        return failure;
    }

    // The requests that reached the service with this method and path.
    std::vector<FakeService::Request> requestsTo(const std::string& method, const std::string& path) const
    {
        std::vector<FakeService::Request> found;
        for (const auto& request : service.requests()) {
            if (request.method == method && request.path == path) {
                found.push_back(request);
            }
        }
        return found;
    }
};

} // namespace qst::test
