// The home tab's level, texts and pictures from the blocking and monitoring settings, and the
// control cards' words, colours, icons and controls by mode and status.

#include "Quellstay/Main/HomeTabViewModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qst::test {
namespace {

using Settings = BlockerAndMonitorSettings;
using S = Settings::Status;
using Level = HomeTabViewModel::Level;
using Card = ControlViewModel::Status;

std::optional<Settings> with(S status)
{
    return Settings(status, {});
}

struct LevelCase {
    const char* name;
    std::optional<Settings> blocking;
    std::optional<Settings> monitoring;
    Level level;
    const char* tint;
    const char* image;
    const char* title;
    const char* subtitle;
};

TEST(HomeTab, TheLevelAndItsTextsFollowBlockingAndMonitoring)
{
    const char* compromised = "You’re compromised!";
    const std::vector<LevelCase> cases {
        { "both active", with(S::active), with(S::active), Level::protectedLevel, "#E6FFE7", "home-protected",
            "You’re protected!", "You’re in a safe digital space." },
        { "monitor off", with(S::active), with(S::inactive), Level::partlyProtected, "#FFF0DF", "home-compromised_2",
            compromised, "Turn on Monitoring to help us keep you safe." },
        { "blocker off", with(S::inactive), with(S::active), Level::partlyProtected, "#FFF0DF", "home-compromised_2",
            compromised, "Turn on Blocker to help us keep you safe." },
        // The part named is the one that is not running: a paused Blocker is it.
        { "blocker paused", with(S::paused), with(S::active), Level::partlyProtected, "#FFF0DF", "home-compromised_2",
            compromised, "Turn on Blocker to help us keep you safe." },
        { "monitor paused", with(S::active), with(S::paused), Level::partlyProtected, "#FFF0DF", "home-compromised_2",
            compromised, "Turn on Monitoring to help us keep you safe." },
        { "monitor absent", with(S::active), std::nullopt, Level::partlyProtected, "#FFF0DF", "home-compromised_2",
            compromised, "Turn on Monitoring to help us keep you safe." },
        { "both off", with(S::inactive), with(S::inactive), Level::unprotected, "red1", "home-compromised", compromised,
            "Turn on Blocker and Monitor to help us keep you safe." },
        { "nothing loaded", std::nullopt, std::nullopt, Level::unprotected, "red1", "home-compromised", compromised,
            "Turn on Blocker and Monitor to help us keep you safe." },
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto status = HomeTabViewModel::statusFor(c.blocking, c.monitoring, HomeTabStrings {});
        EXPECT_EQ(status.level, c.level);
        EXPECT_EQ(status.tintColor.toStdString(), c.tint);
        EXPECT_EQ(status.imageName.toStdString(), c.image);
        EXPECT_EQ(status.title.toStdString(), c.title);
        EXPECT_EQ(status.subtitle.toStdString(), c.subtitle);
    }
}

TEST(HomeTab, TheCardsFollowTheSettingsAndRetryFetchesOncePerPress)
{
    int fetches = 0;
    std::vector<std::string> switches;
    HomeTabViewModel home(nullptr,
        { [&](bool on) { switches.push_back(on ? "blocker on" : "blocker off"); },
            [&](bool on) { switches.push_back(on ? "monitor on" : "monitor off"); },
            [&]() -> QCoro::Task<void> {
                ++fetches;
                co_return;
            } });

    // Nothing loaded: both cards offer "Retry", each press fetches once.
    EXPECT_EQ(home.blockerCard()->status(), Card::unavailable);
    home.blockerCard()->retry();
    home.monitorCard()->retry();
    EXPECT_EQ(fetches, 2);

    home.setSettings(with(S::active), with(S::paused));
    EXPECT_EQ(home.blockerCard()->status(), Card::active);
    EXPECT_EQ(home.monitorCard()->status(), Card::paused);
    home.blockerCard()->play(); // not offered while active
    home.blockerCard()->stop();
    home.monitorCard()->play();
    home.monitorCard()->retry(); // not offered while paused
    EXPECT_EQ(switches, (std::vector<std::string> { "blocker off", "monitor on" }));
    EXPECT_EQ(fetches, 2);

    // A closed card's controls cannot be pressed.
    home.monitorCard()->toggleExpanded();
    home.monitorCard()->stop();
    EXPECT_EQ(switches.size(), 2u);
}

// Protection switched on while the engine does not observe: nothing claims it, and the way back is
// offered where "Active" and the stop would be.
TEST(HomeTab, ClaimsProtectionOnlyWhileTheEngineObserves)
{
    struct Case {
        const char* name;
        std::optional<Settings> blocking;
        std::optional<Settings> monitoring;
        Level level;
        Card blockerCard;
        Card monitorCard;
    };
    // The engine is stopped in every case; it is asked for only while a part is active.
    const std::vector<Case> cases {
        { "both active", with(S::active), with(S::active), Level::stopped, Card::stopped, Card::stopped },
        { "blocker active", with(S::active), with(S::inactive), Level::stopped, Card::stopped, Card::inactive },
        { "monitor active, blocker paused", with(S::paused), with(S::active), Level::stopped, Card::paused,
            Card::stopped },
        { "only paused", with(S::paused), with(S::inactive), Level::partlyProtected, Card::paused, Card::inactive },
        { "both off", with(S::inactive), with(S::inactive), Level::unprotected, Card::inactive, Card::inactive },
        { "nothing loaded", std::nullopt, std::nullopt, Level::unprotected, Card::unavailable, Card::unavailable },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeTabViewModel home(nullptr, {});
        home.setEngineObserving(false);
        home.setSettings(c.blocking, c.monitoring);
        EXPECT_EQ(home.level(), c.level);
        EXPECT_EQ(home.showsRestoreProtection(), c.level == Level::stopped);
        EXPECT_EQ(home.blockerCard()->status(), c.blockerCard);
        EXPECT_EQ(home.monitorCard()->status(), c.monitorCard);
        EXPECT_NE(home.blockerCard()->statusWord().toStdString(), "Active");
        EXPECT_NE(home.monitorCard()->statusWord().toStdString(), "Active");
        // A part switched on is never said to be off.
        EXPECT_EQ(home.blockerCard()->statusWord() == QStringLiteral("Inactive"),
            c.blockerCard == Card::inactive || c.blockerCard == Card::unavailable);
        EXPECT_NE(home.title().toStdString(), "You’re protected!");
        if (c.level == Level::stopped) {
            EXPECT_EQ(home.title().toStdString(), "You’re compromised!");
            EXPECT_EQ(home.subtitle().toStdString(),
                "Protection is stopped: Quellstay needs Accessibility to see your screen.");
            EXPECT_EQ(home.tintColor().toStdString(), "red1");
            EXPECT_EQ(home.imageName().toStdString(), "home-compromised");
        }
    }
}

TEST(HomeTab, TheWayBackIsOfferedWhileTheEngineIsStoppedAndProtectionShowsOnceItObserves)
{
    int restores = 0;
    int fetches = 0;
    HomeTabViewModel home(nullptr, { {}, {}, [&]() -> QCoro::Task<void> {
                                        ++fetches;
                                        co_return;
                                    } });
    home.setRestoreProtectionAction([&] { ++restores; });
    home.setSettings(with(S::active), with(S::active));
    home.setEngineObserving(false);
    ASSERT_EQ(home.level(), Level::stopped);
    EXPECT_EQ(home.restoreProtectionTitle().toStdString(), "Grant permission");

    // The status card's button and either card's way back lead back; nothing is fetched.
    EXPECT_EQ(home.blockerCard()->statusWord().toStdString(), "Stopped");
    EXPECT_EQ(home.blockerCard()->retryTitle().toStdString(), "Grant permission");
    EXPECT_TRUE(home.blockerCard()->showsRetry());
    EXPECT_FALSE(home.blockerCard()->showsStop());
    home.restoreProtection();
    home.blockerCard()->retry();
    home.monitorCard()->retry();
    EXPECT_EQ(restores, 3);
    EXPECT_EQ(fetches, 0);

    // The engine observes again: protected, both cards "Active", no way back to offer.
    home.setEngineObserving(true);
    EXPECT_EQ(home.level(), Level::protectedLevel);
    EXPECT_EQ(home.title().toStdString(), "You’re protected!");
    EXPECT_EQ(home.blockerCard()->statusWord().toStdString(), "Active");
    EXPECT_EQ(home.monitorCard()->statusWord().toStdString(), "Active");
    EXPECT_FALSE(home.showsRestoreProtection());
    home.restoreProtection();
    EXPECT_EQ(restores, 3);

    // Stopped while the tab shows (Accessibility switched off): it stops claiming at once.
    home.setEngineObserving(false);
    EXPECT_EQ(home.level(), Level::stopped);
    EXPECT_EQ(home.blockerCard()->statusWord().toStdString(), "Stopped");
    EXPECT_EQ(home.monitorCard()->statusWord().toStdString(), "Stopped");
}

// Until the configuration is known, the tab claims nothing: no level, no switch said to be off,
// no control but the wait; the engine's state does not change that.
TEST(HomeTab, NothingIsClaimedUntilTheConfigurationIsKnown)
{
    int fetches = 0;
    HomeTabViewModel home(nullptr, { {}, {}, [&]() -> QCoro::Task<void> {
                                        ++fetches;
                                        co_return;
                                    } });
    int spinnerChanges = 0;
    QObject::connect(&home, &HomeTabViewModel::showsSpinnerChanged, [&] { ++spinnerChanges; });
    home.setConfigurationKnown(false);
    for (const bool observing : { true, false }) {
        home.setEngineObserving(observing);
        EXPECT_EQ(home.level(), Level::loading);
        EXPECT_TRUE(home.showsSpinner());
        EXPECT_FALSE(home.showsRestoreProtection());
        EXPECT_EQ(home.title().toStdString(), "Loading your protection…");
        EXPECT_EQ(home.subtitle().toStdString(), HomeTabViewModel::kWaitingForServiceText);
        EXPECT_EQ(home.tintColor().toStdString(), "gray1");
        for (ControlViewModel* card : { home.blockerCard(), home.monitorCard() }) {
            EXPECT_EQ(card->status(), Card::loading);
            EXPECT_EQ(card->statusWord().toStdString(), "Loading…");
            EXPECT_FALSE(card->showsPlay() || card->showsStop() || card->showsRetry());
            card->retry();
        }
    }
    EXPECT_EQ(fetches, 0);
    EXPECT_EQ(spinnerChanges, 1);

    // Known, the settings speak.
    home.setSettings(with(S::active), with(S::active));
    EXPECT_EQ(home.level(), Level::loading) << "settings alone are not knowledge";
    home.setConfigurationKnown(true);
    EXPECT_EQ(home.level(), Level::stopped);
    EXPECT_FALSE(home.showsSpinner());
    EXPECT_EQ(spinnerChanges, 2);
}

struct CardCase {
    ControlViewModel::Mode mode;
    std::optional<Settings> settings;
    const char* word;
    const char* wordColor;
    const char* band;
    const char* icon;
    bool play;
    bool stop;
    bool retry;
};

TEST(ControlCard, WordsColoursIconsAndControlsByModeAndStatus)
{
    using M = ControlViewModel::Mode;
    const std::vector<CardCase> cases {
        { M::blocker, with(S::active), "Active", "green6", "green1", "blocker-active", false, true, false },
        { M::blocker, with(S::paused), "Paused", "orange5", "orange1", "blocker-paused", true, true, false },
        { M::blocker, with(S::inactive), "Inactive", "red4", "red1", "blocker-inactive", true, false, false },
        { M::blocker, with(S::unavailable), "Inactive", "red4", "red1", "blocker-inactive", false, false, true },
        { M::blocker, std::nullopt, "Inactive", "red4", "red1", "blocker-inactive", false, false, true },
        { M::monitor, with(S::active), "Active", "green6", "green1", "monitor-active", false, true, false },
        // The Monitor shows its inactive picture while paused.
        { M::monitor, with(S::paused), "Paused", "orange5", "orange1", "monitor-inactive", true, true, false },
        { M::monitor, std::nullopt, "Inactive", "red4", "red1", "monitor-inactive", false, false, true },
    };
    // The states that no settings give: nothing known yet, and switched on but stopped.
    struct OwnCase {
        Card status;
        const char* word;
        const char* wordColor;
        const char* band;
        bool retry;
        const char* retryTitle;
    };
    for (const OwnCase& c : { OwnCase { Card::loading, "Loading…", "purple6", "purple1", false, "Retry" },
             OwnCase { Card::stopped, "Stopped", "red4", "red1", true, "Grant permission" },
             OwnCase { Card::unavailable, "Inactive", "red4", "red1", true, "Retry" } }) {
        ControlViewModel card(M::monitor);
        card.setStatus(c.status);
        SCOPED_TRACE(c.word);
        EXPECT_EQ(card.statusWord().toStdString(), c.word);
        EXPECT_EQ(card.statusColor().toStdString(), c.wordColor);
        EXPECT_EQ(card.bandColor().toStdString(), c.band);
        EXPECT_EQ(card.iconName().toStdString(), "monitor-inactive");
        EXPECT_FALSE(card.showsPlay());
        EXPECT_FALSE(card.showsStop());
        EXPECT_EQ(card.showsRetry(), c.retry);
        EXPECT_EQ(card.retryTitle().toStdString(), c.retryTitle);
    }
    for (const CardCase& c : cases) {
        ControlViewModel card(c.mode);
        card.setStatus(ControlViewModel::statusFor(c.settings));
        SCOPED_TRACE(
            card.title().toStdString() + " " + card.statusWord().toStdString() + " " + card.iconName().toStdString());
        EXPECT_EQ(card.statusWord().toStdString(), c.word);
        EXPECT_EQ(card.statusColor().toStdString(), c.wordColor);
        EXPECT_EQ(card.bandColor().toStdString(), c.band);
        EXPECT_EQ(card.iconName().toStdString(), c.icon);
        EXPECT_EQ(card.showsPlay(), c.play);
        EXPECT_EQ(card.showsStop(), c.stop);
        EXPECT_EQ(card.showsRetry(), c.retry);
    }

    // Pressing the header flips the card once; an absent action does nothing.
    ControlViewModel card(M::blocker);
    card.setStatus(Card::inactive);
    card.toggleExpanded();
    EXPECT_FALSE(card.isExpanded());
    card.toggleExpanded();
    EXPECT_TRUE(card.isExpanded());
    card.play();
}

} // namespace
} // namespace qst::test
