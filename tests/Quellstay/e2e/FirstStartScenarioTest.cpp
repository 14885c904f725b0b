// A first start on a new machine whose service is slow to send the protection configuration: the
// home tab says that protection is loading for as long as nothing is known, and protection starts
// by itself once the service answers again.

#include "ScenarioFixture.h"

#include "QSTNetwork/NetworkClient.h"

#include <QElapsedTimer>

#include <atomic>
#include <iostream>

namespace qst::test {
namespace {

using namespace std::chrono_literals;

class FirstStart : public Scenario {
protected:
    // What a person reads of the home tab now: the names of the showing elements that claim
    // something about the protection.
    static QStringList protectionClaims(const std::vector<AtSpiUiDriver::Element>& elements)
    {
        QStringList claims;
        for (const auto& element : elements) {
            if (!element.showing()) {
                continue;
            }
            if (element.name.contains(QStringLiteral("compromised"))
                || element.name.contains(QStringLiteral("protected!"))
                || element.name.contains(QStringLiteral("Inactive")) || element.name == QStringLiteral("Retry")) {
                claims << element.role + QStringLiteral(" \"") + element.name + QStringLiteral("\"");
            }
        }
        return claims;
    }

    static bool showsLoading(const std::vector<AtSpiUiDriver::Element>& elements)
    {
        for (const auto& element : elements) {
            if (element.showing() && element.name.startsWith(QStringLiteral("Protection starts as soon as"))) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(FirstStart, AConfigurationThatTricklesShowsLoadingAndProtectionStartsUnaskedOnceTheServiceHeals)
{
    // The client's deadline (the application's setting), short so that the wait for it is short,
    // and how long the tab is watched while nothing is known: the client gives up on the answer
    // twice meanwhile.
    constexpr std::chrono::seconds kDeadline { 10 };
    constexpr std::chrono::seconds kTrickling = 3 * kDeadline;
    app.setEnvironmentValue(QString::fromLatin1(NetworkClient::kAnswerDeadlineVariable.data()),
        QString::number(std::chrono::milliseconds(kDeadline).count()));
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    // The demo account has the Blocker and the Monitor on, and a rule on the pad.
    ruleForThePad();
    ASSERT_FALSE(token.empty());
    // Every answer of the protection configuration comes one byte a second: none is whole before
    // the client gives up on it.
    std::atomic<bool> healed { false };
    server->setHandler([this, &healed](const dev::LoopbackService::Request& request) {
        dev::LoopbackService::Response answer = model.handle(request);
        if (!healed && request.method == "GET" && request.path == "/trigger-blocker/configs") {
            answer.trickle = 1s;
        }
        return answer;
    });

    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();

    // While nothing is known, the tab says that protection is loading, and never that the person is
    // unprotected or that a switch is off.
    QElapsedTimer trickling;
    trickling.start();
    int looks = 0;
    QString firstClaim;
    QString notLoading;
    while (trickling.elapsed() < std::chrono::milliseconds(kTrickling).count()) {
        ASSERT_TRUE(app.isRunning()) << failureContext();
        const QString at = QStringLiteral("after %1 s: ").arg(trickling.elapsed() / 1000);
        const std::vector<AtSpiUiDriver::Element> elements = driver->elements();
        const QStringList claims = protectionClaims(elements);
        if (!claims.isEmpty() && firstClaim.isEmpty()) {
            firstClaim = at + claims.join(QStringLiteral(", "));
        }
        if (elements.size() > 1) {
            if (!showsLoading(elements) && notLoading.isEmpty()) {
                notLoading = at + QStringLiteral("no loading state");
            }
            ++looks;
        }
        waitUntil([] { return false; }, 2s);
    }
    EXPECT_EQ(firstClaim.toStdString(), "") << "the home tab claimed to know the protection";
    EXPECT_EQ(notLoading.toStdString(), "");
    // About one look in two readable, a look every two seconds or so.
    EXPECT_GT(looks, int(kTrickling / 4500ms)) << "the interface was seldom readable";
    ASSERT_GE(requestsTo("GET", "/trigger-blocker/configs").size(), 2u) << failureContext();

    // The service heals; nobody presses anything. A ruled window is shielded within a minute.
    healed = true;
    QElapsedTimer sinceHealing;
    sinceHealing.start();
    const auto pad = shieldedPad(QStringLiteral("520x420+180+140"), 60s);
    ASSERT_TRUE(pad) << "no protection within a minute of the service's healing" << failureContext();
    std::cout << "[ figure ] shielded " << sinceHealing.elapsed() / 1000.0 << " s after the service healed\n";
    EXPECT_TRUE(waitUntil(
        [&] { return driver->find(QStringLiteral("heading"), QStringLiteral("You’re protected!")).has_value(); },
        kHangBound, appRunning))
        << failureContext();
}

} // namespace
} // namespace qst::test
