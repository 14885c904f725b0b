#include "QSTToolKit/QmlModuleImportPath.h"
#include "QSTToolKit/TKBanner/TKBannerPresenter.h"
#include "QSTToolKit/TKColor.h"

#include "Async.h"
#include "BannerOrder.h"
#include "Contrast.h"
#include "ManualScheduler.h"
#include "OffscreenByDefault.h"
#include "QmlScene.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace qst {
namespace {

using namespace std::chrono_literals;

const TKBannerData saved { "Saved", "Your Safe Wall settings are saved.", BannerType::success };

class BannerPresenter : public ::testing::Test {
protected:
    test::ManualScheduler scheduler;
    TKBannerPresenter presenter { scheduler };
};

TEST_F(BannerPresenter, ABannerLeftAloneGoesFiveSecondsAfterItCameIntoView)
{
    presenter.setData(saved);
    scheduler.advance(1s);
    presenter.didAppear();
    scheduler.advance(4999ms);
    EXPECT_TRUE(presenter.isShown());
    scheduler.advance(1ms);
    EXPECT_FALSE(presenter.isShown());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(BannerPresenter, CloseHidesAtOnceAndNothingHappensAtFiveSeconds)
{
    presenter.setData(saved);
    presenter.didAppear();
    scheduler.advance(2s);
    QSignalSpy changed(&presenter, &TKBannerPresenter::dataChanged);
    presenter.close();
    EXPECT_FALSE(presenter.isShown());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    // A later banner is not cut short by the first one's plan.
    presenter.setData(TKBannerData { std::nullopt, "Another", BannerType::info });
    scheduler.advance(3s);
    EXPECT_TRUE(presenter.isShown());
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(BannerPresenter, ATapHidesAndLeavingTheViewCancelsThePlan)
{
    presenter.setData(saved);
    presenter.didAppear();
    presenter.dismiss();
    EXPECT_FALSE(presenter.isShown());
    EXPECT_TRUE(presenter.isScheduled());
    presenter.didDisappear();
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(BannerPresenter, LeavingTheScreenKeepsTheBannerForItsNextAppearance)
{
    presenter.setData(saved);
    presenter.didAppear();
    scheduler.advance(3s);
    presenter.didDisappear();
    scheduler.advance(10s);
    EXPECT_TRUE(presenter.isShown());
    presenter.didAppear();
    scheduler.advance(5s);
    EXPECT_FALSE(presenter.isShown());
}

TEST_F(BannerPresenter, ReplacingTheBannerWhileShownKeepsTheFirstAppearancesPlan)
{
    presenter.setData(saved);
    presenter.didAppear();
    scheduler.advance(3s);
    presenter.setData(TKBannerData { std::nullopt, "Changed in place", BannerType::error });
    scheduler.advance(2s);
    EXPECT_FALSE(presenter.isShown());
}

using test::contrast;

TEST(BannerType, EachTypeHasItsBackgroundUnderReadableWhiteText)
{
    const QColor success = bannerBackground(BannerType::success);
    EXPECT_EQ(success.hue(), TKColor::green6().hue()) << "a shade of green6";
    const QColor info = bannerBackground(BannerType::info);
    const QColor warning = bannerBackground(BannerType::warning);
    const QColor error = bannerBackground(BannerType::error);
    EXPECT_GT(info.blue(), info.red());
    EXPECT_GT(warning.red(), warning.blue() + 100) << "a yellow";
    EXPECT_GT(warning.green(), warning.blue() + 60) << "a yellow";
    EXPECT_GT(error.red(), error.green() + 100);
    for (const BannerType type : { BannerType::info, BannerType::warning, BannerType::success, BannerType::error }) {
        SCOPED_TRACE(static_cast<int>(type));
        EXPECT_GE(contrast(Qt::white, bannerBackground(type)), 4.5);
    }
}

// A banner of 480 x 320 at the top of the page that `page` (QML items) makes, with its presenter.
class BannerScene : public ::testing::Test {
protected:
    void loadOver(const QByteArray& page)
    {
        addQmlModuleImportPath(scene.engine);
        host = scene.load(R"(
            import QtQuick
            import QtQuick.Templates as T
            import QSTToolKit
            TKBanner {
                width: 480; height: 320
                alignment: Qt.AlignTop
                )"
            + page + "\n}");
        ASSERT_TRUE(host);
        host->setProperty("presenter", QVariant::fromValue(&presenter));
    }

    test::ManualScheduler scheduler;
    TKBannerPresenter presenter { scheduler };
    test::QmlScene scene { QSize(480, 320) };
    QQuickItem* host = nullptr;
};

class BannerView : public BannerScene {
protected:
    void SetUp() override { loadOver(R"(Rectangle { objectName: "content"; anchors.fill: parent; color: "white" })"); }

    QQuickItem* slot() const { return scene.find("bannerSlot"); }
};

TEST_F(BannerView, ComingIntoViewPlansTheClearingAndTheCloseButtonHidesAtOnce)
{
    EXPECT_FALSE(slot()->isVisible());
    presenter.setData(TKBannerData { std::nullopt, "Only a detail", BannerType::warning });
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    ASSERT_TRUE(test::waitUntil([&] { return slot()->opacity() == 1.0; }));
    scene.settle();
    EXPECT_FALSE(scene.find("bannerTitle")->isVisible());
    EXPECT_EQ(scene.find("bannerDetail")->property("text").toString(), QStringLiteral("Only a detail"));
    EXPECT_EQ(scene.find("bannerBody")->property("color").value<QColor>(), bannerBackground(BannerType::warning));
    EXPECT_EQ(scene.find("bannerDetail")->property("color").value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(slot()->y(), 16.0);

    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, test::QmlScene::centreOf(scene.find("bannerCloseButton")));
    EXPECT_FALSE(presenter.isShown());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_TRUE(test::waitUntil([&] { return !slot()->isVisible(); }));
}

TEST_F(BannerView, ATapOnTheBannerHidesItAndItsDisappearanceCancelsThePlan)
{
    presenter.setData(saved);
    ASSERT_TRUE(test::waitUntil([&] { return slot()->opacity() == 1.0; }));
    scene.settle();
    EXPECT_TRUE(scene.find("bannerTitle")->isVisible());
    QQuickItem* detail = scene.find("bannerDetail");
    QTest::mouseClick(&scene.window, Qt::LeftButton, {}, test::QmlScene::centreOf(detail));
    EXPECT_FALSE(presenter.isShown());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(BannerView, ACoveredScreenTakesTheBannerOutOfViewUntilItIsShownAgain)
{
    presenter.setData(saved);
    scheduler.advance(3s);
    host->setVisible(false);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    scheduler.advance(10s);
    EXPECT_TRUE(presenter.isShown());
    host->setVisible(true);
    scheduler.advance(4s);
    EXPECT_TRUE(presenter.isShown());
    scheduler.advance(1s);
    EXPECT_FALSE(presenter.isShown());
}

TEST_F(BannerView, LeavingTheScreenWhileShownCancelsThePlan)
{
    presenter.setData(saved);
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    delete host;
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_TRUE(presenter.isShown());
}

// A banner floating over a page of three buttons, the first two under it.
class BannerOverAPage : public BannerScene {
protected:
    void SetUp() override
    {
        loadOver(R"(
            component Named: T.AbstractButton {
                width: 120; height: 32
                Accessible.role: Accessible.Button
                Accessible.name: text
            }
            Named { objectName: "first"; x: 40; y: 24; text: "Under" }
            Named { x: 40; y: 64; text: "Also under" }
            Named { objectName: "clear"; x: 40; y: 260; text: "Clear" })");
    }
};

// While the banner shows, Tab comes to its close button first and passes over the buttons under
// it, both ways, and a screen reader reads it first; once it has gone, Tab comes to them again.
TEST_F(BannerOverAPage, TabPassesOverTheControlsUnderTheBannerOnlyWhileItShows)
{
    presenter.setData(saved);
    ASSERT_TRUE(test::waitUntil([&] { return test::shownBanners(host).size() == 1; }));
    scene.settle();
    EXPECT_EQ(test::bannerOrderFaults(scene.window).join(QStringLiteral("; ")).toStdString(), "");
    test::expectTabRound(scene.window, scene.find("bannerCloseButton"), { "Close", "Clear" });

    presenter.close();
    ASSERT_TRUE(test::waitUntil([&] { return !scene.find("bannerSlot")->isVisible(); }));
    test::expectTabRound(scene.window, scene.find("first"), { "Under", "Also under", "Clear" });
}

// The banner's time waits while the person holds it, with the keyboard (Tab to its close button)
// or with the pointer on it, and runs its whole five seconds again once they let go of it.
TEST_F(BannerOverAPage, ItsTimeWaitsWhileItHasTheKeyboardsFocusOrThePointer)
{
    const QPoint away(400, 300);
    const auto tab = [&] {
        QTest::keyClick(&scene.window, Qt::Key_Tab);
        scene.settle();
    };
    struct Holder {
        const char* name;
        std::function<void()> hold;
        std::function<void()> letGo;
    };
    const Holder holders[] = {
        { "the keyboard's focus",
            [&] {
                tab();
                ASSERT_EQ(scene.window.activeFocusItem(), scene.find("bannerCloseButton"));
            },
            [&] {
                tab();
                ASSERT_EQ(scene.window.activeFocusItem(), scene.find("clear"));
            } },
        { "the pointer",
            [&] {
                QTest::mouseMove(&scene.window, test::QmlScene::centreOf(scene.find("bannerDetail")));
                scene.settle();
            },
            [&] {
                QTest::mouseMove(&scene.window, away);
                scene.settle();
            } },
    };
    for (const Holder& holder : holders) {
        SCOPED_TRACE(holder.name);
        QTest::mouseMove(&scene.window, away);
        presenter.setData(saved);
        ASSERT_TRUE(test::waitUntil([&] { return scene.find("bannerSlot")->opacity() == 1.0; }));
        scene.settle();
        scheduler.advance(3s);
        ASSERT_NO_FATAL_FAILURE(holder.hold());
        scheduler.advance(60s);
        EXPECT_TRUE(presenter.isShown()) << "the banner closed itself while it was held";
        ASSERT_NO_FATAL_FAILURE(holder.letGo());
        scheduler.advance(4999ms);
        EXPECT_TRUE(presenter.isShown()) << "let go, it did not wait its five seconds again";
        scheduler.advance(1ms);
        EXPECT_FALSE(presenter.isShown()) << "let go, it never closed itself";
        ASSERT_TRUE(test::waitUntil([&] { return !scene.find("bannerSlot")->isVisible(); }));
    }
}

} // namespace
} // namespace qst
