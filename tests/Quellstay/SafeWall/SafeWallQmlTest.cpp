// The pages only bind: what a page reads of the Safe Wall's models is reachable from QML and
// follows the models as they change.

#include "Quellstay/SafeWall/ConfigureSafeWallViewModel.h"
#include "Quellstay/SafeWall/PartnerApprovalViewModel.h"
#include "Quellstay/SafeWall/TimerViewModel.h"
#include "Quellstay/Shell/QmlEngineSetup.h"

#include "SafeWallTestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

namespace qst {
namespace {

using namespace std::chrono_literals;
using Mode = SafeWallCoordinator::Mode;

QCoro::Task<void> nothing()
{
    co_return;
}

class SafeWallQmlTest : public test::SafeWallTest {
protected:
    QQmlEngine engine;

    std::unique_ptr<QObject> create(const QByteArray& qml, const QVariantMap& properties)
    {
        setUpQmlEngine(engine);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/SafeWallQmlTest.qml")));
        std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return object;
    }
};

TEST_F(SafeWallQmlTest, TheGatePagesBindToTheFlowAndTheirModels)
{
    loadStore(test::waitConfig(60), { test::partnerJson("p-1", "Ann") });
    const QUuid id = flow.openGate(Mode::timer(*store.safeWallConfig(), [] { return nothing(); }));
    TimerViewModel timer(flow, store, *waits, clock, scheduler);
    PartnerApprovalViewModel approval(flow, store);

    auto page = create(R"(
        import QtQml
        import Quellstay.SafeWall
        QtObject {
            required property BlockActionNavigationFlow flow
            required property TimerViewModel timer
            required property PartnerApprovalViewModel approval
            property string page: flow.currentPage
            property int pageHeight: flow.currentPageHeight
            property bool shown: flow.isPresented
            property string header: timer.strings.countdownHeaderText
            property string description: timer.waitDescription
            property string tiles: timer.hoursTile + ":" + timer.minutesTile + ":" + timer.secondsTile
            property string error: timer.errorAlert.title
            property int partnerRows: approval.partners.rowCount()
            function start() { timer.startCountdown(flow.currentModeId) }
        }
    )",
        { { "flow", QVariant::fromValue(&flow) }, { "timer", QVariant::fromValue(&timer) },
            { "approval", QVariant::fromValue(&approval) } });
    ASSERT_TRUE(page);
    EXPECT_EQ(page->property("page").toString(), QStringLiteral("waitTime"));
    EXPECT_EQ(page->property("pageHeight").toInt(), 268);
    EXPECT_EQ(page->property("header").toString(), QStringLiteral("Wait time!"));
    EXPECT_TRUE(page->property("description").toString().contains(QStringLiteral("waiting for 1 hour.")));
    EXPECT_EQ(page->property("partnerRows").toInt(), 1);

    QMetaObject::invokeMethod(page.get(), "start");
    EXPECT_EQ(timer.modeId(), id);
    EXPECT_EQ(page->property("page").toString(), QStringLiteral("countdownView"));
    EXPECT_EQ(page->property("pageHeight").toInt(), 339);
    EXPECT_EQ(page->property("tiles").toString(), QStringLiteral("01:00:00"));
    scheduler.advance(61s);
    EXPECT_EQ(page->property("tiles").toString(), QStringLiteral("00:58:59"));

    timer.continueInBackground();
    EXPECT_FALSE(page->property("shown").toBool());
}

TEST_F(SafeWallQmlTest, TheSettingsPageBindsToItsModel)
{
    loadStore(test::waitConfig(45), { test::partnerJson("p-1", "Ann") });
    ConfigureSafeWallViewModel settings(store, safeWallRepository, userRepository,
        ConfigureSafeWallViewModel::SafeWallMode::settings, ConfigureSafeWallViewModel::Mode::fortress);

    auto page = create(R"(
        import QtQml
        import Quellstay.SafeWall
        QtObject {
            required property ConfigureSafeWallViewModel settings
            property bool fortressRowShown: settings.hasPartners
            property bool fortressSelected: settings.isFortressSelected
            property string time: settings.selectedTimeText
            property int offered: settings.waitTimes.rowCount()
            function chooseFortress() { settings.isFortressSelected = true }
        }
    )",
        { { "settings", QVariant::fromValue(&settings) } });
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->property("fortressRowShown").toBool());
    EXPECT_FALSE(page->property("fortressSelected").toBool());
    EXPECT_EQ(page->property("time").toString(), QStringLiteral("45 minutes"));
    EXPECT_EQ(page->property("offered").toInt(), 4) << "the three offered and the 45 minutes set";

    QMetaObject::invokeMethod(page.get(), "chooseFortress");
    EXPECT_EQ(settings.selectedMode(), ConfigureSafeWallViewModel::Mode::fortress);
    EXPECT_TRUE(page->property("fortressSelected").toBool());
    settings.chooseWaitTime(2);
    EXPECT_EQ(page->property("time").toString(), QStringLiteral("3 hours"));
}

} // namespace
} // namespace qst
