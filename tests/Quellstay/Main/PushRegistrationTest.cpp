// The main window's push registration: asked only while the application is not registered, the
// token sent once per wait, and every failure (no service on this desktop, a refusal, an error
// from the system) ends it quietly.

#include "Quellstay/Main/PushRegistration.h"
#include "Quellstay/Main/RemoteNotificationRegistrar.h"
#include "Quellstay/Main/UnavailableRemoteNotificationRegistrar.h"

#include "Async.h"

#include <gtest/gtest.h>

namespace qst::test {
namespace {

class ScriptedRegistrar final : public RemoteNotificationRegistrar {
public:
    bool registered = false;
    bool granted = true;
    int authorizations = 0;
    int registrations = 0;

    bool isRegisteredForRemoteNotifications() const override { return registered; }
    QCoro::Task<bool> requestAuthorization() override
    {
        ++authorizations;
        co_return granted;
    }
    void registerForRemoteNotifications() override { ++registrations; }
};

struct HandOver {
    PushRegistration::TokenReceived onToken;
    PushRegistration::ErrorReceived onError;
    int installs = 0;

    PushRegistration::InstallHandOver install()
    {
        return [this](PushRegistration::TokenReceived token, PushRegistration::ErrorReceived error) {
            ++installs;
            onToken = std::move(token);
            onError = std::move(error);
        };
    }
};

TEST(PushRegistration, TheTokenIsSentOnceWhenTheSystemHandsItOver)
{
    ScriptedRegistrar registrar;
    HandOver handOver;
    int sent = 0;
    PushRegistration registration(registrar, handOver.install(), [&]() -> QCoro::Task<void> {
        ++sent;
        co_return;
    });

    registration.registerRemoteNotification();
    ASSERT_TRUE(waitUntil([&] { return registrar.registrations == 1; }));
    ASSERT_EQ(handOver.installs, 1);
    handOver.onToken(QByteArray("device-token"));
    // The wait ends once: a late token or error does nothing more.
    handOver.onToken(QByteArray("device-token"));
    handOver.onError("late failure");
    ASSERT_TRUE(waitUntil([&] { return sent == 1; }));
    drainEvents();
    EXPECT_EQ(sent, 1);

    // Registered: the next showing asks nothing.
    registrar.registered = true;
    registration.registerRemoteNotification();
    drainEvents();
    EXPECT_EQ(registrar.authorizations, 1);
}

TEST(PushRegistration, EveryFailureEndsTheAttemptQuietly)
{
    ScriptedRegistrar registrar;
    HandOver handOver;
    int sent = 0;
    auto send = [&]() -> QCoro::Task<void> {
        ++sent;
        co_return;
    };

    // Refused by the user: no registration.
    registrar.granted = false;
    PushRegistration refused(registrar, handOver.install(), send);
    refused.registerRemoteNotification();
    ASSERT_TRUE(waitUntil([&] { return registrar.authorizations == 1; }));
    drainEvents();
    EXPECT_EQ(registrar.registrations, 0);

    // The system reports a failure, or an empty token: nothing is sent.
    registrar.granted = true;
    PushRegistration failed(registrar, handOver.install(), send);
    failed.registerRemoteNotification();
    ASSERT_TRUE(waitUntil([&] { return registrar.registrations == 1; }));
    handOver.onError("no network");
    handOver.onToken(QByteArray("device-token"));
    failed.registerRemoteNotification();
    ASSERT_TRUE(waitUntil([&] { return registrar.registrations == 2; }));
    handOver.onToken(QByteArray());
    drainEvents();
    EXPECT_EQ(sent, 0);

    // No remote notifications on this desktop: the attempt ends before any hand-over.
    UnavailableRemoteNotificationRegistrar unavailable;
    HandOver untouched;
    PushRegistration onThisDesktop(unavailable, untouched.install(), send);
    onThisDesktop.registerRemoteNotification();
    drainEvents();
    EXPECT_EQ(untouched.installs, 0);
    EXPECT_EQ(sent, 0);
}

} // namespace
} // namespace qst::test
