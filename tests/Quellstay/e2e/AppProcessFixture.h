#pragma once

#include "AccessibilityBusSwitch.h"
#include "FakeService.h"
#include "OffscreenByDefault.h"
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

    FakeService service;
    X11Probe probe;
    KeychainRepository keychain { std::make_shared<SecretServiceItemStore>() };
    // The bus's state before a test switched it, to be put back.
    std::optional<bool> savedAccessibility;
};

} // namespace qst::test
