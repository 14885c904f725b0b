#pragma once

#include "AccessibilityBusSwitch.h"
#include "FakeService.h"
#include "OffscreenByDefault.h"
#include "QuellstayProcess.h"
#include "X11Probe.h"

#include "QSTNetwork/KeychainRepository.h"
#include "QSTNetwork/SecretServiceItemStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace qst::test {

// Tests that start the real quellstay binary on the X server that scripts/test starts, against
// the fake service (answering {} to what a test does not script) and the session's keyring,
// signed out before and after each test; the accessibility bus is put back as it was.
class AppProcessFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto reason = withoutX11()) {
            GTEST_SKIP() << *reason;
        }
        ASSERT_TRUE(probe.ok());
        service.respondToOthers({ 200, "{}" });
        keychain.deleteAccessToken();
    }

    void TearDown() override
    {
        keychain.deleteAccessToken();
        if (savedAccessibility) {
            AccessibilityBusSwitch::set(*savedAccessibility);
        }
    }

    // A signed-in user who finished onboarding, with the accessibility bus on (the permissions
    // are granted while it is): the application goes to its main window. The test ends when this
    // skips it (no accessibility bus) or fails.
    void serveSignedInUser()
    {
        savedAccessibility = AccessibilityBusSwitch::get();
        if (!savedAccessibility) {
            GTEST_SKIP() << "no accessibility bus launcher on the session bus";
        }
        ASSERT_TRUE(AccessibilityBusSwitch::set(true));
        keychain.saveAccessToken("e2e-token");
        ASSERT_EQ(keychain.getAccessToken(), "e2e-token") << "the keyring does not keep items";
        serveHomeUser(service);
    }

    FakeService service;
    X11Probe probe;
    // The session as an earlier version kept it in the keyring, for every data folder: the first
    // application started takes it as its own data folder's.
    KeychainRepository keychain { std::make_shared<SecretServiceItemStore>(),
        std::string(KeychainRepository::kSharedAccessGroup), KeychainRepository::defaultDeviceIdFile(), QString() };
    // The bus's state before a test switched it, to be put back.
    std::optional<bool> savedAccessibility;
};

} // namespace qst::test
