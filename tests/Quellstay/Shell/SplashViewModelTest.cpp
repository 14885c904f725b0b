#include "Quellstay/Shell/SplashViewModel.h"

#include "ShellTestSupport.h"

#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

namespace qst {
namespace {

using Status = SplashPlayer::Status;
using TimeControl = SplashPlayer::TimeControlStatus;

class Splash : public ::testing::Test {
protected:
    test::ManualScheduler scheduler;
    std::ostringstream out;
    test::LogCapture log;
    test::FakeSplashPlayer* player = nullptr;
    int playersMade = 0;
    std::vector<SplashPlayer*> readyWith;

    std::unique_ptr<SplashViewModel> makeModel(QUrl clip = QUrl(QString::fromLatin1(SplashViewModel::kDefaultClip)))
    {
        return std::make_unique<SplashViewModel>(
            [this] {
                ++playersMade;
                auto made = std::make_unique<test::FakeSplashPlayer>();
                player = made.get();
                return made;
            },
            std::move(clip), scheduler, &out);
    }

    SplashViewModel::ReadyAction ready()
    {
        return [this](SplashPlayer* given) { readyWith.push_back(given); };
    }

    bool loggedError(const std::string& part)
    {
        for (const std::string& line : log.lines()) {
            if (line.rfind("error|Splash: ", 0) == 0 && line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(Splash, AClipThatPlaysOnTheFirstPollRunsTheReadyActionInThatPollOnce)
{
    auto model = makeModel();
    model->play(ready());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->loads, 1);
    EXPECT_EQ(model->player(), player);
    player->state = Status::readyToPlay;
    player->playsOnRequest = true;

    // play() itself starts nothing.
    EXPECT_EQ(player->playRequests, 0);
    scheduler.advance(SplashViewModel::kPollInterval);
    EXPECT_EQ(readyWith, std::vector<SplashPlayer*> { player });
    EXPECT_EQ(player->playRequests, 1);
    EXPECT_FALSE(model->isPolling());
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    scheduler.advance(std::chrono::seconds(10));
    EXPECT_EQ(readyWith.size(), 1u);
    EXPECT_FALSE(model->displayLoader());
    // The spinner shows once the clip has ended.
    player->playToEnd();
    EXPECT_TRUE(model->displayLoader());
}

TEST_F(Splash, ABufferingClipIsAskedToPlayOnEveryPollUntilItPlays)
{
    auto model = makeModel();
    model->play(ready());
    scheduler.advance(SplashViewModel::kPollInterval * 2); // still loading: nothing asked
    EXPECT_EQ(player->playRequests, 0);
    player->state = Status::readyToPlay;
    player->timeControl = TimeControl::waitingToPlayAtSpecifiedRate;
    scheduler.advance(SplashViewModel::kPollInterval * 3);
    EXPECT_EQ(player->playRequests, 3);
    EXPECT_TRUE(readyWith.empty());

    player->timeControl = TimeControl::playing;
    scheduler.advance(SplashViewModel::kPollInterval);
    EXPECT_EQ(player->playRequests, 4);
    EXPECT_EQ(readyWith, std::vector<SplashPlayer*> { player });
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(Splash, AClipThatNeverBecomesReadyIsGivenUpAfterTheBound)
{
    auto model = makeModel();
    model->play(ready());
    scheduler.advance(SplashViewModel::kReadyBound - SplashViewModel::kPollInterval);
    EXPECT_TRUE(readyWith.empty());
    EXPECT_TRUE(model->isPolling());

    scheduler.advance(SplashViewModel::kPollInterval);
    EXPECT_EQ(readyWith, std::vector<SplashPlayer*> { nullptr });
    EXPECT_FALSE(model->isPolling());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_TRUE(loggedError("the clip is not playing 3000 ms after launch"));
    EXPECT_TRUE(model->displayLoader());
    EXPECT_EQ(player->playRequests, 0);

    scheduler.advance(std::chrono::seconds(10));
    EXPECT_EQ(readyWith.size(), 1u);
}

TEST_F(Splash, AClipThatFailsIsGivenUpAtTheNextPoll)
{
    auto model = makeModel();
    model->play(ready());
    player->state = Status::failed;
    player->error = QStringLiteral("Your GStreamer installation is missing a plug-in.");
    scheduler.advance(SplashViewModel::kPollInterval);
    EXPECT_EQ(readyWith, std::vector<SplashPlayer*> { nullptr });
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_TRUE(loggedError("missing a plug-in"));
}

TEST_F(Splash, AMissingClipSaysSoOnceAndStartUpGoesOnAtOnce)
{
    QTemporaryDir folder;
    auto model = makeModel(QUrl::fromLocalFile(folder.filePath(QStringLiteral("splashscreen.mp4"))));
    model->play(ready());
    EXPECT_EQ(out.str(), "Could not find splashscreen.mp4\n");
    EXPECT_EQ(playersMade, 0);
    EXPECT_EQ(model->player(), nullptr);
    EXPECT_EQ(readyWith, std::vector<SplashPlayer*> { nullptr });
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_TRUE(loggedError("is missing"));
    EXPECT_TRUE(model->displayLoader());
}

TEST_F(Splash, TheClipIsAmongTheApplicationsResources)
{
    auto model = makeModel();
    model->play(ready());
    EXPECT_EQ(playersMade, 1);
    EXPECT_TRUE(out.str().empty());
}

// Once the splash window is gone, the player goes with its clip and last frame: nothing holds the
// picture of a splash that nobody sees.
TEST_F(Splash, ReleasingThePlayerUnloadsAndDestroysIt)
{
    auto model = makeModel();
    model->play(ready());
    ASSERT_NE(player, nullptr);
    QPointer<SplashPlayer> made = player;
    model->releasePlayer();
    EXPECT_TRUE(player->unloaded);
    EXPECT_EQ(model->player(), nullptr);
    EXPECT_FALSE(model->isPolling());
    test::drainEvents();
    EXPECT_TRUE(made.isNull());
    model->releasePlayer();
    EXPECT_EQ(playersMade, 1);
}

} // namespace
} // namespace qst
