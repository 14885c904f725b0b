// The gate's sheet and the Safe Wall settings page, drawn offscreen and driven by clicks: each
// page at its size, each button reaching its model, and every page and state saved as a picture
// under the build folder (safewall/) for review.

#include "Quellstay/Engine/QSTActivityService.h"
#include "Quellstay/Main/GateSheetModels.h"
#include "Quellstay/Main/LogOutWaitNotice.h"
#include "Quellstay/SafeWall/ConfigureSafeWallViewModel.h"
#include "Quellstay/SafeWall/PartnerApprovalViewModel.h"
#include "Quellstay/SafeWall/SafeWallMessages.h"
#include "Quellstay/SafeWall/TimerViewModel.h"
#include "Quellstay/Shell/QmlEngineSetup.h"

#include "SafeWallTestSupport.h"
#include "tests/Quellstay/PageLegibility.h"

#include "QSTRepository/Protection/ActivityRepository.h"
#include "QSTToolKit/ModalGuard.h"

#include "AccessibleReach.h"
#include "FocusChain.h"
#include "KeyboardWalk.h"
#include "OffscreenByDefault.h"
#include "QmlScene.h"
#include "QmlWarningWatch.h"

#include <QAccessible>
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qst {
namespace {

using namespace std::chrono_literals;
using Mode = SafeWallCoordinator::Mode;

// Where the pictures go: $QST_SAFEWALL_PICTURES_DIR, else the build folder's safewall/.
QString picturesFolder()
{
    return qEnvironmentVariable("QST_SAFEWALL_PICTURES_DIR", QStringLiteral(QST_SAFEWALL_PICTURES_DIR));
}

// A guarded action that counts its runs, or fails with a message.
struct CountingAction {
    int runs = 0;
    std::optional<std::string> failWith;

    QCoro::Task<void> run()
    {
        ++runs;
        if (failWith) {
            throw SessionError::serverError(*failWith);
        }
        co_return;
    }
};

// The log-out at the end of its wait: the reports the service has not taken go first.
QCoro::Task<void> logOutAfterReports(QSTActivityService& reports, bool& loggedOut)
{
    co_await reports.deliverBeforeLogOut();
    loggedOut = true;
}

class SafeWallPagesTest : public test::SafeWallTest {
protected:
    // Goes last, after the pages: what they print while they go counts too.
    test::QmlWarningWatch qmlWarnings;
    QQmlEngine engine;
    QQuickWindow window;
    // The models of the sheet's presentation; released after the pages that show them.
    std::unique_ptr<TimerViewModel> timer;
    std::unique_ptr<PartnerApprovalViewModel> approval;
    std::unique_ptr<QQuickItem> root;

    void SetUp() override
    {
        test::SafeWallTest::SetUp();
        setUpQmlEngine(engine);
        window.setColor(Qt::white);
        ModalGuard::install(&window);
    }

    void TearDown() override
    {
        root.reset();
        test::drainEvents();
        test::SafeWallTest::TearDown();
    }

    // Shows `qml` (an item) in a window of `size`, with `properties` given on creation.
    void show(const QByteArray& qml, const QVariantMap& properties, QSize size)
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/SafeWallPagesTest.qml")));
        ASSERT_EQ(component.status(), QQmlComponent::Ready) << component.errorString().toStdString();
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        root->setParentItem(window.contentItem());
        root->setSize(size);
        window.resize(size);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.grabWindow();
    }

    // New models for the next presentation of the sheet, and the page's properties that hand them
    // in with the flow. The page that showed the old ones goes first.
    QVariantMap renewModels()
    {
        root.reset();
        timer = std::make_unique<TimerViewModel>(flow, store, *waits, clock, scheduler);
        approval = std::make_unique<PartnerApprovalViewModel>(flow, store);
        return { { "flow", QVariant::fromValue(&flow) }, { "timer", QVariant::fromValue(timer.get()) },
            { "approval", QVariant::fromValue(approval.get()) } };
    }

    // The sheet over an empty window (by default as a test sees it; the main window is 720 by
    // 530), with new models for this presentation.
    void showSheet(QSize size = QSize(760, 560))
    {
        const QVariantMap properties = renewModels();
        show(R"(
            import QtQuick
            import Quellstay.SafeWall
            Item {
                id: host
                required property BlockActionNavigationFlow flow
                required property TimerViewModel timer
                required property PartnerApprovalViewModel approval
                BlockActionHostView {
                    objectName: "gateSheet"
                    flow: host.flow
                    timerViewModel: host.timer
                    partnerApprovalViewModel: host.approval
                }
            }
        )",
            properties, size);
    }

    // The sheet over a page with one button ("behindButton", named `behind`; the page counts its
    // presses in behindPresses), made while the flow presents, as the main window makes it: the
    // sheet goes with its loader each time it closes. New models for this presentation.
    void showSheetOverAPage(const QString& behind, QSize size = QSize(760, 560))
    {
        QVariantMap properties = renewModels();
        properties.insert(QStringLiteral("behind"), behind);
        show(R"(
            import QtQuick
            import QSTToolKit
            import Quellstay.SafeWall
            Item {
                id: host
                required property BlockActionNavigationFlow flow
                required property TimerViewModel timer
                required property PartnerApprovalViewModel approval
                required property string behind
                property int behindPresses: 0
                TKRoundedButton {
                    objectName: "behindButton"
                    width: 160
                    height: 40
                    text: host.behind
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    onClicked: host.behindPresses++
                }
                Loader {
                    objectName: "gateSheetLoader"
                    active: host.flow.isPresented
                    sourceComponent: BlockActionHostView {
                        objectName: "gateSheet"
                        flow: host.flow
                        timerViewModel: host.timer
                        partnerApprovalViewModel: host.approval
                    }
                }
            }
        )",
            properties, size);
    }

    QQuickItem* find(const QString& objectName) const
    {
        return test::QmlScene::findItem(window.contentItem(), objectName);
    }

    // The sheet: on the page, or made by the page's loader while the flow presents.
    QObject* sheet() const
    {
        if (auto* sheet = root->findChild<QObject*>(QStringLiteral("gateSheet"))) {
            return sheet;
        }
        auto* loader = root->findChild<QObject*>(QStringLiteral("gateSheetLoader"));
        return loader ? loader->property("item").value<QObject*>() : nullptr;
    }
    bool sheetShown() const
    {
        QObject* shown = sheet();
        return shown && shown->property("visible").toBool();
    }

    // The page the sheet shows and the size it shows it at.
    QString pageName() const
    {
        auto* loader = find(QStringLiteral("pageLoader"));
        auto* item = loader ? loader->property("item").value<QQuickItem*>() : nullptr;
        return item ? item->objectName() : QString();
    }
    QSize pageSize() const
    {
        auto* content = find(QStringLiteral("sheetContent"));
        return content ? content->size().toSize() : QSize();
    }

    // Clicks the visible item named `objectName`; false when there is none to click.
    bool click(const QString& objectName)
    {
        window.grabWindow();
        QQuickItem* item = find(objectName);
        if (!item || !item->isVisible() || !item->isEnabled()) {
            return false;
        }
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
        test::drainEvents();
        return true;
    }

    QString text(const QString& objectName) const
    {
        QQuickItem* item = find(objectName);
        return item ? item->property("text").toString() : QString();
    }

    bool visible(const QString& objectName) const
    {
        QQuickItem* item = find(objectName);
        return item && item->isVisible();
    }

    // An alert of the page or of its sheet.
    QObject* alertNamed(const QString& objectName) const
    {
        QObject* alert = root->findChild<QObject*>(objectName);
        QObject* shown = alert ? nullptr : sheet();
        return shown ? shown->findChild<QObject*>(objectName) : alert;
    }

    bool alertShown(const QString& objectName) const
    {
        QObject* alert = alertNamed(objectName);
        return alert && alert->property("visible").toBool();
    }

    // Saves the window as safewall/<name>.png, once every control on it has a name and every text
    // (but those named in `covered`, hidden under another item) reads on its background; every
    // text is read by a screen reader.
    void picture(const QString& name, const QStringList& covered = {})
    {
        test::drainEvents();
        const QImage image = window.grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(test::unnamedControls(window.contentItem()).join(QStringLiteral(", ")).toStdString(), "")
            << name.toStdString();
        EXPECT_EQ(test::valuesWithoutValueInterface(window.contentItem()).join(QStringLiteral(", ")).toStdString(), "")
            << name.toStdString();
        EXPECT_EQ(
            test::illegibleTexts(window.contentItem(), image, covered).join(QStringLiteral(", ")).toStdString(), "")
            << name.toStdString();
        EXPECT_EQ(test::unreadTexts(window).join(QStringLiteral(" | ")).toStdString(), "") << name.toStdString();
        const QDir folder(picturesFolder());
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        EXPECT_TRUE(image.save(folder.filePath(name + QStringLiteral(".png"))));
    }

    // Presses the item named `objectName` as assistive technology does.
    void press(const QString& objectName)
    {
        window.grabWindow();
        QQuickItem* item = find(objectName);
        ASSERT_TRUE(item && item->isVisible()) << objectName.toStdString();
        ASSERT_TRUE(test::pressThroughAccessibility(item)) << objectName.toStdString() << " has no press action";
        test::drainEvents();
    }

    // What a screen reader reaches outside the gate's sheet.
    std::string reachableBesideTheSheet()
    {
        test::drainEvents();
        window.grabWindow();
        return test::reachableOutside(window, test::popupItemOf(sheet())).join(QStringLiteral(", ")).toStdString();
    }

    // A line at the sheet's bottom edge: the pixel rows about it, across the sheet, may only be
    // the page's ground, the dimmed window under the sheet or a blend of the two, never darker
    // than both. Empty when there is none, else where it is.
    std::string lineAtTheSheetsBottom()
    {
        test::drainEvents();
        const QImage image = window.grabWindow();
        QQuickItem* sheetItem = test::popupItemOf(sheet());
        if (!sheetItem || image.isNull()) {
            return "no sheet";
        }
        const qreal ratio = qreal(image.width()) / window.width();
        const QRectF area = sheetItem->mapRectToScene(QRectF(0, 0, sheetItem->width(), sheetItem->height()));
        const int bottom = qFloor(area.bottom() * ratio);
        for (int x = qCeil(area.left() * ratio) + 16; x < qFloor(area.right() * ratio) - 16; x += 7) {
            const QColor ground = image.pixelColor(x, bottom - 8);
            const QColor dim = image.pixelColor(x, bottom + 8);
            const int darkest = std::min(ground.lightness(), dim.lightness());
            for (int y = bottom - 2; y <= bottom + 2; ++y) {
                const QColor seen = image.pixelColor(x, y);
                if (seen.lightness() < darkest - 3) {
                    return "row " + std::to_string(y) + " (sheet ends at " + std::to_string(area.bottom() * ratio)
                        + ") at x " + std::to_string(x) + ": " + seen.name().toStdString() + " between "
                        + ground.name().toStdString() + " and " + dim.name().toStdString();
                }
            }
        }
        return "";
    }

    QUuid guardTimer(CountingAction& action)
    {
        return flow.openGate(
            Mode::timer(store.safeWallConfig().value_or(SafeWallConfig {}), [&action] { return action.run(); }));
    }
};

TEST_F(SafeWallPagesTest, TheWaitRoadRunsThroughTheSheetAndOnlyTheWaitRunsTheAction)
{
    loadStore(test::waitConfig(60));
    CountingAction action;
    guardTimer(action);
    showSheet(QSize(720, 530));

    ASSERT_TRUE(sheetShown());
    EXPECT_EQ(pageName(), QStringLiteral("waitTimeView"));
    EXPECT_EQ(pageSize(), QSize(480, 268));
    EXPECT_TRUE(text(QStringLiteral("waitDescription")).contains(QStringLiteral("waiting for 1 hour.")));
    // Its texts fit the sheet: nothing to scroll, and no scroll bar beside them.
    QQuickItem* scroller = find(QStringLiteral("waitScroller"));
    ASSERT_NE(scroller, nullptr);
    EXPECT_LE(scroller->property("contentHeight").toReal(), scroller->height());
    for (const QQuickItem* child : scroller->childItems()) {
        EXPECT_FALSE(child->inherits("QQuickScrollBar") && child->isVisible()) << "a scroll bar shows";
    }
    picture(QStringLiteral("wait-time"));

    ASSERT_TRUE(click(QStringLiteral("startCountdownButton")));
    EXPECT_EQ(pageName(), QStringLiteral("countdownView"));
    EXPECT_EQ(pageSize(), QSize(480, 339));
    scheduler.advance(1s);
    const auto tiles = [&] {
        return find(QStringLiteral("hoursTile"))->property("amount").toString() + ":"
            + find(QStringLiteral("minutesTile"))->property("amount").toString() + ":"
            + find(QStringLiteral("secondsTile"))->property("amount").toString();
    };
    EXPECT_EQ(tiles(), QStringLiteral("00:59:59"));
    EXPECT_EQ(text(QStringLiteral("countdownSubheader")), SafeWallStrings {}.countdownSubheaderKeepOpenText);
    picture(QStringLiteral("countdown"));
    // The sheet ends where its page does, at Qt's scale 1.5 too (a fractional edge there).
    EXPECT_EQ(lineAtTheSheetsBottom(), "");

    ASSERT_TRUE(click(QStringLiteral("continueInBackgroundButton")));
    EXPECT_FALSE(sheetShown());
    EXPECT_EQ(action.runs, 0) << "hiding the sheet runs nothing";

    scheduler.advance(3599s);
    test::drainEvents();
    EXPECT_EQ(action.runs, 1) << "the wait ran out in the background";
    scheduler.advance(10s);
    test::drainEvents();
    EXPECT_EQ(action.runs, 1);
}

// A log-out through the wait while the service takes no reports (503): at the countdown's end the
// sheet, which covers the main window's notice, says as the notice does what the log-out waits
// for; once the reports have gone the log-out goes on and the sheet closes.
TEST_F(SafeWallPagesTest, AtTheCountdownsEndTheSheetSaysThatTheLogOutWaitsForTheReports)
{
    const std::string reportsPath = "/v1/trigger-statistics/OpenApps";
    service.respond(
        "POST", reportsPath, { 503, R"({"statusCode":503,"message":"Service Unavailable","method":"POST"})" });
    ActivityRepository reportsRepository(client, clock);
    QSTActivityService reports(reportsRepository, clock, scheduler);
    LogOutWaitNotice notice(reports);
    GateSheetModels models(flow, store, *waits, clock, scheduler);
    models.setLogOutWaitNotice(&notice);
    for (const char* rule : { "rule-1", "rule-2", "rule-3" }) {
        QSTActivityService::Activity report;
        report.situation = SituationEnum::openApps;
        report.triggerId = rule;
        reports.addActivity(report);
    }
    ASSERT_TRUE(test::waitUntil([&] { return reports.isWaitingToRetry(); }));
    ASSERT_EQ(reports.queue().size(), 3u);

    loadStore(test::waitConfig(1));
    bool loggedOut = false;
    flow.openGate(Mode::timer(*store.safeWallConfig(), [&] { return logOutAfterReports(reports, loggedOut); }));
    show(R"(
        import QtQuick
        import Quellstay.Main
        import Quellstay.SafeWall
        Item {
            id: host
            required property BlockActionNavigationFlow flow
            required property GateSheetModels models
            Loader {
                objectName: "gateSheetLoader"
                active: host.flow.isPresented
                sourceComponent: BlockActionHostView {
                    flow: host.flow
                    timerViewModel: host.models.timerViewModel
                    partnerApprovalViewModel: host.models.partnerApprovalViewModel
                }
            }
        }
    )",
        { { "flow", QVariant::fromValue(&flow) }, { "models", QVariant::fromValue(&models) } }, QSize(720, 530));
    ASSERT_TRUE(click(QStringLiteral("startCountdownButton")));
    TimerViewModel* timer = models.timerViewModel();
    ASSERT_TRUE(timer->isCountdownStarted());

    scheduler.advance(60s);
    ASSERT_TRUE(test::waitUntil([&] { return notice.isShown(); }));
    const QString said = QStringLiteral("Logging out: 3 activity reports wait to reach Quellstay\u2019s service. "
                                        "You\u2019re logged out as soon as they have.");
    EXPECT_EQ(notice.text(), said);
    EXPECT_TRUE(timer->isLoading());
    EXPECT_EQ(timer->countdownSubheader(), said);
    test::drainEvents();
    ASSERT_TRUE(sheetShown());
    EXPECT_EQ(text(QStringLiteral("countdownSubheader")), said);
    EXPECT_TRUE(visible(QStringLiteral("countdownSubheader")));
    EXPECT_TRUE(visible(QStringLiteral("countdownSpinner")));
    // What a screen reader reads there.
    QAccessibleInterface* subheader = QAccessible::queryAccessibleInterface(find(QStringLiteral("countdownSubheader")));
    ASSERT_NE(subheader, nullptr);
    EXPECT_EQ(subheader->text(QAccessible::Name), said);
    EXPECT_FALSE(subheader->state().invisible);
    EXPECT_EQ(timer->error(), QString());
    EXPECT_FALSE(alertShown(QStringLiteral("countdownAlert")));
    picture(QStringLiteral("countdown-log-out-waits"));
    EXPECT_FALSE(loggedOut);

    // The log-out is under way: Escape cancels nothing, and the sheet stays, saying so.
    ASSERT_TRUE(test::activate(window));
    test::pressKey(window, Qt::Key_Escape);
    EXPECT_TRUE(sheetShown());
    EXPECT_EQ(timer->error(), SafeWallMessages::text(SafeWallMessages::alreadyRunning));
    EXPECT_EQ(text(QStringLiteral("countdownSubheader")), said);
    test::pressKey(window, Qt::Key_Escape);
    EXPECT_FALSE(alertShown(QStringLiteral("countdownAlert")));
    EXPECT_TRUE(sheetShown()) << "Escape closed the alert alone";

    // The service takes the reports again: they go, then the log-out, and the sheet closes.
    service.respond("POST", reportsPath, { 200, "{}" });
    // A send still on its way when the service healed meets the 503 later and schedules its retry
    // after any one advance of the clock: the clock moves on while the test waits.
    ASSERT_TRUE(test::waitUntil([&] {
        scheduler.advance(10min);
        return loggedOut;
    }));
    EXPECT_TRUE(reports.queue().empty());
    ASSERT_TRUE(test::waitUntil([&] { return !sheetShown(); }));
    EXPECT_EQ(timer->error(), QString());
}

TEST_F(SafeWallPagesTest, CancelOnEitherWaitPageDropsTheChange)
{
    loadStore(test::waitConfig(180));
    for (const bool afterStart : { false, true }) {
        SCOPED_TRACE(afterStart ? "on the countdown page" : "on the wait page");
        CountingAction action;
        guardTimer(action);
        showSheet();
        if (afterStart) {
            ASSERT_TRUE(click(QStringLiteral("startCountdownButton")));
            EXPECT_EQ(find(QStringLiteral("hoursTile"))->property("amount").toString(), QStringLiteral("03"));
        }
        ASSERT_TRUE(click(QStringLiteral("cancelButton")));
        EXPECT_FALSE(sheetShown());
        scheduler.advance(4h);
        test::drainEvents();
        EXPECT_EQ(action.runs, 0);
        root.reset();
    }
}

TEST_F(SafeWallPagesTest, TheWaitPagesShowWhyAWaitCannotStartOrRun)
{
    struct Case {
        const char* picture;
        std::optional<SafeWallConfig> config;
        std::string_view expected;
    };
    const Case cases[] = {
        { "wait-time-unknown", test::waitConfig(std::nullopt), SafeWallMessages::noWaitKnown },
        { "wait-time-self-accountable",
            SafeWallConfig("sw-1", SafeWallConfig::UnlockRule::selfAccountable, std::nullopt, std::nullopt),
            SafeWallMessages::selfAccountable },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        loadStore(c.config);
        CountingAction action;
        flow.openGate(c.config->unlockRule == SafeWallConfig::UnlockRule::selfAccountable
                ? Mode::configureFromSettings()
                : Mode::timer(*c.config, [&action] { return action.run(); }));
        showSheet();
        EXPECT_EQ(pageName(), QStringLiteral("waitTimeView"));
        EXPECT_EQ(text(QStringLiteral("waitDescription")), SafeWallMessages::text(c.expected));
        EXPECT_FALSE(click(QStringLiteral("startCountdownButton"))) << "no countdown to start";
        picture(QString::fromLatin1(c.picture));
        scheduler.advance(2s);
        EXPECT_EQ(action.runs, 0);
        root.reset();
    }

    // A failing action shows its error on the countdown page.
    loadStore(test::waitConfig(60));
    CountingAction failing;
    failing.failWith = "Could not turn the blocker off";
    guardTimer(failing);
    showSheet();
    ASSERT_TRUE(click(QStringLiteral("startCountdownButton")));
    scheduler.advance(3601s);
    test::drainEvents();
    EXPECT_EQ(failing.runs, 1);
    EXPECT_TRUE(sheetShown());
    EXPECT_TRUE(alertShown(QStringLiteral("countdownAlert")));
    picture(QStringLiteral("countdown-failed"));
}

TEST_F(SafeWallPagesTest, TheApprovalRoadSendsTheRequestAndOkayCloses)
{
    loadStore(SafeWallConfig("sw-1", SafeWallConfig::UnlockRule::partnerApprove, std::nullopt, "p-2"),
        { test::partnerJson("p-1", "Ann Example", "+15550100"), test::partnerJson("p-2", "Bob Example") });
    std::vector<SafeWallApprovalRequest> requests;
    test::Latch sending;
    flow.openGate(Mode::requestApproval([&requests, &sending](SafeWallApprovalRequest request) -> QCoro::Task<void> {
        requests.push_back(std::move(request));
        co_await sending.wait();
    }));
    showSheet();

    EXPECT_EQ(pageName(), QStringLiteral("partnerApprovalView"));
    EXPECT_EQ(pageSize().width(), 576);
    EXPECT_GE(pageSize().height(), 280);
    EXPECT_LE(pageSize().height(), 456);
    EXPECT_FALSE(visible(QStringLiteral("emptyPartners")));

    // Continue with no partner picked: the alert says so, the page stays.
    ASSERT_TRUE(click(QStringLiteral("continueButton")));
    EXPECT_TRUE(alertShown(QStringLiteral("partnerAlert")));
    picture(QStringLiteral("partner-list-no-selection"));
    ASSERT_TRUE(click(QStringLiteral("alertButton")));
    EXPECT_FALSE(alertShown(QStringLiteral("partnerAlert")));

    // The second row, then continue.
    const auto partnerRow = [&](const QString& id) -> QQuickItem* {
        QQuickItem* list = find(QStringLiteral("partnerList"));
        for (QQuickItem* row : list->property("contentItem").value<QQuickItem*>()->childItems()) {
            if (row->property("partnerId").toString() == id) {
                return row;
            }
        }
        return nullptr;
    };
    QQuickItem* bob = partnerRow(QStringLiteral("p-2"));
    ASSERT_TRUE(bob);
    EXPECT_TRUE(bob->property("isPrimary").toBool());
    QTest::mouseClick(&window, Qt::LeftButton, {}, bob->mapToScene(QPointF(40, bob->height() / 2)).toPoint());
    test::drainEvents();
    EXPECT_EQ(approval->selectedPartnerId(), QStringLiteral("p-2"));
    ASSERT_TRUE(partnerRow(QStringLiteral("p-2")));
    EXPECT_TRUE(partnerRow(QStringLiteral("p-2"))->property("isSelected").toBool());
    EXPECT_FALSE(partnerRow(QStringLiteral("p-1"))->property("isSelected").toBool());
    picture(QStringLiteral("partner-list"));

    ASSERT_TRUE(click(QStringLiteral("continueButton")));
    EXPECT_EQ(pageName(), QStringLiteral("approvalMessageView"));
    EXPECT_EQ(pageSize(), QSize(576, 300));
    find(QStringLiteral("reasonField"))->setProperty("text", QStringLiteral("  I need it for work  "));
    EXPECT_EQ(approval->approvalMessage(), QStringLiteral("  I need it for work  "));
    picture(QStringLiteral("approval-message"));
    {
        // Nothing of the taller page before it is left above the sheet: the dimmed window alone,
        // at Qt's scale 1.5 too.
        const QImage image = window.grabWindow();
        QQuickItem* sheetItem = test::popupItemOf(sheet());
        ASSERT_TRUE(sheetItem);
        const qreal ratio = qreal(image.width()) / window.width();
        const int column = qRound((sheetItem->x() + sheetItem->width() / 2) * ratio);
        const int sheetTop = qFloor(sheetItem->y() * ratio);
        const QColor dim = image.pixelColor(column, 1);
        int stray = -1;
        for (int y = 1; y < sheetTop - 1 && stray < 0; ++y) {
            if (image.pixelColor(column, y) != dim) {
                stray = y;
            }
        }
        EXPECT_EQ(stray, -1) << "a line crosses the window above the sheet";
    }

    // While the request runs the page waits under its spinner: nothing is pressed twice, nor
    // cancelled.
    ASSERT_TRUE(click(QStringLiteral("confirmButton")));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(visible(QStringLiteral("messageSpinner")));
    click(QStringLiteral("confirmButton"));
    click(QStringLiteral("cancelButton"));
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(pageName(), QStringLiteral("approvalMessageView")) << "cancelled while it sends";
    picture(QStringLiteral("approval-sending"));
    sending.open();
    ASSERT_TRUE(test::waitUntil([&] { return pageName() == QStringLiteral("approvalMessageSentView"); }));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].reason, "I need it for work");
    EXPECT_EQ(requests[0].recipient.id, "p-2");
    EXPECT_EQ(pageSize(), QSize(576, 328));
    picture(QStringLiteral("approval-sent"));

    ASSERT_TRUE(click(QStringLiteral("okayButton")));
    EXPECT_FALSE(sheetShown());
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(SafeWallPagesTest, AnEmptyPartnerListOffersRetry)
{
    loadStore(SafeWallConfig("sw-1", SafeWallConfig::UnlockRule::partnerApprove, std::nullopt, std::nullopt), {});
    int runs = 0;
    flow.openGate(Mode::requestApproval([&runs](SafeWallApprovalRequest) -> QCoro::Task<void> {
        ++runs;
        co_return;
    }));
    showSheet();

    EXPECT_GE(pageSize().height(), 280);
    EXPECT_TRUE(visible(QStringLiteral("emptyPartnersText")));
    EXPECT_FALSE(visible(QStringLiteral("partnerList")));
    picture(QStringLiteral("partner-list-empty"));

    // A long list scrolls inside the tallest sheet.
    std::vector<std::string> partners;
    for (int i = 1; i <= 8; ++i) {
        partners.push_back(test::partnerJson("p-" + std::to_string(i), "Partner " + std::to_string(i)));
    }
    servePartners(partners);
    ASSERT_TRUE(click(QStringLiteral("retryButton")));
    ASSERT_TRUE(test::waitUntil([&] { return visible(QStringLiteral("partnerList")); }));
    EXPECT_FALSE(visible(QStringLiteral("emptyPartners")));
    window.grabWindow();
    EXPECT_EQ(pageSize().height(), 456);
    QQuickItem* list = find(QStringLiteral("partnerList"));
    EXPECT_GE(list->height(), 60);
    EXPECT_GT(list->property("contentHeight").toReal(), list->height());
    // The rows stand beside the scroll bar.
    QQuickItem* bar = find(QStringLiteral("partnerScrollBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    QQuickItem* firstRow = nullptr;
    ASSERT_TRUE(QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, firstRow), Q_ARG(int, 0)));
    ASSERT_NE(firstRow, nullptr);
    EXPECT_LE(firstRow->mapRectToScene(QRectF(0, 0, firstRow->width(), firstRow->height())).right(),
        bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())).left());
    picture(QStringLiteral("partner-list-long"));

    ASSERT_TRUE(click(QStringLiteral("cancelButton")));
    EXPECT_FALSE(sheetShown());
    EXPECT_EQ(runs, 0);
}

// In a window lower than the tallest sheet (the main window at 200 % on a 1366 x 768 screen with a
// panel), the partner list's sheet takes the window's height with its buttons inside it, and its
// list scrolls.
TEST_F(SafeWallPagesTest, InALowWindowThePartnerSheetFitsAndItsListScrolls)
{
    std::vector<std::string> partners;
    for (int i = 1; i <= 8; ++i) {
        partners.push_back(test::partnerJson("p-" + std::to_string(i), "Partner " + std::to_string(i)));
    }
    loadStore(SafeWallConfig("sw-1", SafeWallConfig::UnlockRule::partnerApprove, std::nullopt, "p-1"), partners);
    flow.openGate(Mode::requestApproval([](SafeWallApprovalRequest) -> QCoro::Task<void> { co_return; }));
    const QSize low(683, 360);
    showSheet(low);
    ASSERT_EQ(pageName(), QStringLiteral("partnerApprovalView"));
    window.grabWindow();

    EXPECT_EQ(pageSize().height(), low.height());
    const QRectF shown(QPointF(0, 0), QSizeF(low));
    for (const char* name : { "continueButton", "cancelButton" }) {
        QQuickItem* button = find(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        const QRectF box = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        EXPECT_TRUE(shown.contains(box)) << name << " at " << box.x() << "," << box.y() << " " << box.width() << "x"
                                         << box.height();
    }
    QQuickItem* list = find(QStringLiteral("partnerList"));
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->height(), 60);
    EXPECT_GT(list->property("contentHeight").toReal(), list->height());
    picture(QStringLiteral("partner-list-low-window"));
}

TEST_F(SafeWallPagesTest, OverAPageTheSheetAloneIsInReachAndItsButtonsPressThroughTheirActions)
{
    loadStore(test::waitConfig(60));
    showSheetOverAPage(QStringLiteral("Behind"));
    EXPECT_EQ(test::reachableOutside(window).join(QStringLiteral(", ")).toStdString(), "Behind (2b)");

    // The wait road.
    CountingAction action;
    const QUuid wait = guardTimer(action);
    ASSERT_TRUE(test::waitUntil([&] { return sheet() && sheet()->property("opened").toBool(); }));
    EXPECT_EQ(reachableBesideTheSheet(), "");
    press(QStringLiteral("behindButton"));
    EXPECT_EQ(root->property("behindPresses").toInt(), 0) << "the page behind the sheet takes no press";
    press(QStringLiteral("startCountdownButton"));
    EXPECT_EQ(pageName(), QStringLiteral("countdownView"));
    EXPECT_EQ(reachableBesideTheSheet(), "");
    press(QStringLiteral("continueInBackgroundButton"));
    EXPECT_FALSE(sheetShown());
    // The very next press on the page counts.
    press(QStringLiteral("behindButton"));
    EXPECT_EQ(root->property("behindPresses").toInt(), 1) << "the page is back in reach";
    flow.cancel(wait);
    test::drainEvents();

    // The approval road: its alert over the sheet holds the only button in reach.
    loadStore(SafeWallConfig("sw-1", SafeWallConfig::UnlockRule::partnerApprove, std::nullopt, "p-2"),
        { test::partnerJson("p-1", "Ann Example"), test::partnerJson("p-2", "Bob Example") });
    flow.openGate(Mode::requestApproval([](SafeWallApprovalRequest) -> QCoro::Task<void> { co_return; }));
    ASSERT_TRUE(test::waitUntil([&] { return sheetShown() && pageName() == QStringLiteral("partnerApprovalView"); }));
    press(QStringLiteral("continueButton"));
    ASSERT_TRUE(alertShown(QStringLiteral("partnerAlert")));
    QQuickItem* alert = test::popupItemOf(alertNamed(QStringLiteral("partnerAlert")));
    ASSERT_TRUE(alert);
    test::drainEvents();
    EXPECT_EQ(test::reachableOutside(window, alert).join(QStringLiteral(", ")).toStdString(), "");
    press(QStringLiteral("alertButton"));
    EXPECT_FALSE(alertShown(QStringLiteral("partnerAlert")));
    test::drainEvents();
    press(QStringLiteral("cancelButton"));
    EXPECT_FALSE(sheetShown());
    press(QStringLiteral("behindButton"));
    EXPECT_EQ(root->property("behindPresses").toInt(), 2) << "the page is back in reach after Cancel";
}

// The gate's sheet by keyboard alone: on each page the focus starts inside, Tab and Shift+Tab go
// round the page's own controls, Return presses the focused one, Escape does what Cancel does.
TEST_F(SafeWallPagesTest, EachPageOfTheSheetWorksByKeys)
{
    const auto walk = [&](int presses, bool backwards = false) {
        return test::tabWalk(window, presses, backwards).join(QStringLiteral(" > ")).toStdString();
    };
    // The wait road.
    loadStore(test::waitConfig(60));
    CountingAction action;
    guardTimer(action);
    showSheet();
    ASSERT_TRUE(test::activate(window));
    test::drainEvents();
    // The control that has the focus as a page opens shows it, and so does each after it.
    const auto expectFocusShown = [&](const char* page) {
        SCOPED_TRACE(page);
        QQuickItem* focused = window.activeFocusItem();
        ASSERT_TRUE(focused);
        EXPECT_GE(test::focusMarkContrast(window, focused), 3.0)
            << test::focusLabel(focused).toStdString() << " has the focus unseen";
        test::expectVisibleFocus(window, focused);
        ASSERT_EQ(window.activeFocusItem(), focused);
    };
    expectFocusShown("wait");
    EXPECT_EQ(walk(2), "Start Countdown > Cancel > Start Countdown");
    EXPECT_EQ(walk(2, true), "Start Countdown > Cancel > Start Countdown");
    test::pressKey(window, Qt::Key_Return);
    ASSERT_EQ(pageName(), QStringLiteral("countdownView")) << "Return pressed Start Countdown";
    expectFocusShown("countdown");
    EXPECT_EQ(walk(2), "Continue in background > Cancel > Continue in background");
    test::pressKey(window, Qt::Key_Escape);
    EXPECT_FALSE(sheetShown()) << "Escape cancels the wait";
    scheduler.advance(2h);
    test::drainEvents();
    EXPECT_EQ(action.runs, 0);
    root.reset();

    // The approval road, with its alert over the sheet.
    loadStore(SafeWallConfig("sw-1", SafeWallConfig::UnlockRule::partnerApprove, std::nullopt, "p-2"),
        { test::partnerJson("p-1", "Ann Example"), test::partnerJson("p-2", "Bob Example") });
    std::vector<SafeWallApprovalRequest> requests;
    flow.openGate(Mode::requestApproval([&requests](SafeWallApprovalRequest request) -> QCoro::Task<void> {
        requests.push_back(std::move(request));
        co_return;
    }));
    showSheet();
    ASSERT_TRUE(test::waitUntil([&] { return pageName() == QStringLiteral("partnerApprovalView"); }));
    test::drainEvents();
    expectFocusShown("partners");
    EXPECT_EQ(walk(4), "Ann Example > Bob Example > Continue > Cancel > Ann Example");
    // Continue with no partner chosen: the alert, which alone holds the focus.
    test::pressKey(window, Qt::Key_Tab);
    test::pressKey(window, Qt::Key_Tab);
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(alertShown(QStringLiteral("partnerAlert")));
    test::drainEvents();
    EXPECT_EQ(walk(1), "OK > OK");
    test::pressKey(window, Qt::Key_Escape);
    EXPECT_FALSE(alertShown(QStringLiteral("partnerAlert")));
    EXPECT_TRUE(sheetShown()) << "Escape closed the alert alone";
    EXPECT_EQ(test::focusedName(window), QStringLiteral("Continue")) << "the focus is back where it was";
    EXPECT_EQ(walk(2, true), "Continue > Bob Example > Ann Example");
    test::pressKey(window, Qt::Key_Space);
    EXPECT_EQ(approval->selectedPartnerId(), QStringLiteral("p-1")) << "Space chose the focused partner";
    test::pressKey(window, Qt::Key_Tab);
    test::pressKey(window, Qt::Key_Return);
    EXPECT_EQ(approval->selectedPartnerId(), QStringLiteral("p-2")) << "Return chose the focused partner";
    EXPECT_EQ(test::focusedName(window), QStringLiteral("Bob Example")) << "the focus stays on the chosen row";
    test::pressKey(window, Qt::Key_Tab);
    test::pressKey(window, Qt::Key_Return);
    ASSERT_EQ(pageName(), QStringLiteral("approvalMessageView"));
    EXPECT_EQ(walk(3), "Write the reason for your request > Confirm > Cancel > Write the reason for your request");
    expectFocusShown("reason");
    // Return in the reason field sends the request, once there is a reason to send.
    test::pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(alertShown(QStringLiteral("messageAlert"))) << "an empty reason is refused as Confirm refuses it";
    test::pressKey(window, Qt::Key_Escape);
    ASSERT_FALSE(alertShown(QStringLiteral("messageAlert")));
    ASSERT_EQ(pageName(), QStringLiteral("approvalMessageView"));
    ASSERT_EQ(test::focusedName(window), QStringLiteral("Write the reason for your request"));
    test::typeText(window, QStringLiteral("Sold it"));
    EXPECT_TRUE(requests.empty());
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return pageName() == QStringLiteral("approvalMessageSentView"); }));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].reason, "Sold it");
    EXPECT_EQ(requests[0].recipient.id, "p-2");
    test::pressKey(window, Qt::Key_Escape);
    EXPECT_FALSE(sheetShown()) << "Escape closes the last page";
    EXPECT_EQ(requests.size(), 1u);
}

// What assistive technology is told with the sheet open over a page: a dialog named by the
// page's title, the page behind not enabled, the controls where they are drawn.
TEST_F(SafeWallPagesTest, TheBusKnowsTheSheetAsADialogOverAPageNotEnabled)
{
    loadStore(test::waitConfig(60));
    CountingAction action;
    guardTimer(action);
    timer = std::make_unique<TimerViewModel>(flow, store, *waits, clock, scheduler);
    approval = std::make_unique<PartnerApprovalViewModel>(flow, store);
    show(R"(
        import QtQuick
        import QSTToolKit
        import Quellstay.SafeWall
        Item {
            id: host
            required property BlockActionNavigationFlow flow
            required property TimerViewModel timer
            required property PartnerApprovalViewModel approval
            TKRoundedButton {
                objectName: "behindButton"
                text: "Behind"
                Accessible.role: Accessible.Button
                Accessible.name: text
            }
            BlockActionHostView {
                objectName: "gateSheet"
                flow: host.flow
                timerViewModel: host.timer
                partnerApprovalViewModel: host.approval
            }
        }
    )",
        { { "flow", QVariant::fromValue(&flow) }, { "timer", QVariant::fromValue(timer.get()) },
            { "approval", QVariant::fromValue(approval.get()) } },
        QSize(760, 560));
    ASSERT_TRUE(test::waitUntil([&] { return sheet() && sheet()->property("opened").toBool(); }));
    ASSERT_TRUE(test::activate(window));
    test::drainEvents();

    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(test::popupItemOf(sheet()));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("Safe Wall"));
    QAccessibleInterface* behind = QAccessible::queryAccessibleInterface(find(QStringLiteral("behindButton")));
    EXPECT_TRUE(behind->state().disabled);
    QAccessibleInterface* start = QAccessible::queryAccessibleInterface(find(QStringLiteral("startCountdownButton")));
    EXPECT_FALSE(start->state().disabled);

    // Where the bus says the button is: in the screen's pixels, as it is drawn (at Qt's scale 1.5
    // too).
    QQuickItem* button = find(QStringLiteral("startCountdownButton"));
    const qreal scale = window.devicePixelRatio();
    const QRectF drawn = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
    const QPointF origin = window.mapToGlobal(QPoint(0, 0)) * scale;
    const QRect told = start->rect();
    EXPECT_NEAR(told.x(), origin.x() + drawn.x() * scale, 1.5);
    EXPECT_NEAR(told.y(), origin.y() + drawn.y() * scale, 1.5);
    EXPECT_NEAR(told.width(), drawn.width() * scale, 1.5);
    EXPECT_NEAR(told.height(), drawn.height() * scale, 1.5);
    const QRect windowTold = QAccessible::queryAccessibleInterface(&window)->rect();
    EXPECT_NEAR(windowTold.width(), window.width() * scale, 1.5) << "the window as the bus knows it";

    test::pressKey(window, Qt::Key_Escape);
    EXPECT_FALSE(behind->state().disabled) << "the page is enabled once the sheet goes";
}

// Once its change is being sent, nothing dismisses the sheet as if it were cancelled: Escape, a
// click on Cancel and Cancel pressed by assistive technology each leave it up and running, saying
// that the change is already being sent. The change's end closes it, its alert with it, and gives
// the focus back to what opened it. The same on the partner road while the request goes.
TEST_F(SafeWallPagesTest, WhileItsChangeIsBeingSentNothingDismissesTheSheetAsACancel)
{
    const QString beingSent = SafeWallMessages::text(SafeWallMessages::alreadyRunning);
    // The sheet over a page whose button opened it.
    const auto showOverOpener = [&] {
        showSheetOverAPage(QStringLiteral("Turn off Blocker"), QSize(720, 530));
        ASSERT_TRUE(test::activate(window));
        find(QStringLiteral("behindButton"))->forceActiveFocus(Qt::TabFocusReason);
    };

    struct Way {
        const char* name;
        std::function<void()> dismiss;
    };
    const Way ways[] = {
        { "Escape", [&] { test::pressKey(window, Qt::Key_Escape); } },
        { "a click on Cancel", [&] { ASSERT_TRUE(click(QStringLiteral("cancelButton"))); } },
        { "Cancel pressed by assistive technology", [&] { press(QStringLiteral("cancelButton")); } },
    };
    loadStore(test::waitConfig(1));
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        int runs = 0;
        test::Latch sent;
        ASSERT_NO_FATAL_FAILURE(showOverOpener());
        const QUuid id = flow.openGate(Mode::timer(*store.safeWallConfig(), [&runs, &sent]() -> QCoro::Task<void> {
            ++runs;
            co_await sent.wait();
        }));
        ASSERT_TRUE(test::waitUntil([&] { return sheet() && sheet()->property("opened").toBool(); }));
        ASSERT_TRUE(click(QStringLiteral("startCountdownButton")));
        scheduler.advance(60s);
        test::drainEvents();
        ASSERT_EQ(runs, 1);
        ASSERT_EQ(waits->state(id), SafeWallWaitService::State::running);
        EXPECT_TRUE(visible(QStringLiteral("countdownSpinner")));
        EXPECT_EQ(text(QStringLiteral("countdownSubheader")), beingSent);
        if (&way == &ways[0]) {
            picture(QStringLiteral("countdown-being-sent"));
        }

        way.dismiss();
        test::drainEvents();
        EXPECT_TRUE(sheetShown()) << "the sheet closed as if the change were cancelled";
        EXPECT_EQ(pageName(), QStringLiteral("countdownView"));
        EXPECT_TRUE(alertShown(QStringLiteral("countdownAlert")));
        EXPECT_EQ(timer->error(), beingSent);
        EXPECT_EQ(text(QStringLiteral("countdownSubheader")), beingSent);
        EXPECT_EQ(waits->state(id), SafeWallWaitService::State::running);
        EXPECT_NE(flow.mode(id), nullptr) << "the filing was dropped";
        if (&way == &ways[0]) {
            picture(QStringLiteral("countdown-being-sent-cancel-refused"));
        }

        // The service takes the change: the sheet closes as after any change sent, the alert goes
        // with it, and the focus is back on what opened it.
        sent.open();
        ASSERT_TRUE(test::waitUntil([&] { return !sheetShown(); }));
        EXPECT_EQ(waits->state(id), SafeWallWaitService::State::succeeded);
        EXPECT_EQ(runs, 1);
        test::drainEvents();
        EXPECT_FALSE(alertShown(QStringLiteral("countdownAlert")));
        EXPECT_EQ(test::focusedName(window), QStringLiteral("Turn off Blocker"));
    }

    // The partner road: the request on its way, the reason page shows its spinner alone.
    loadStore(SafeWallConfig("sw-1", SafeWallConfig::UnlockRule::partnerApprove, std::nullopt, "p-2"),
        { test::partnerJson("p-1", "Ann Example"), test::partnerJson("p-2", "Bob Example") });
    ASSERT_NO_FATAL_FAILURE(showOverOpener());
    std::vector<SafeWallApprovalRequest> requests;
    test::Latch sending;
    const QUuid id = flow.openGate(
        Mode::requestApproval([&requests, &sending](SafeWallApprovalRequest request) -> QCoro::Task<void> {
            requests.push_back(std::move(request));
            co_await sending.wait();
        }));
    ASSERT_TRUE(test::waitUntil([&] { return pageName() == QStringLiteral("partnerApprovalView"); }));
    approval->selectPartner(QStringLiteral("p-1"));
    approval->continueToMessage(id);
    ASSERT_TRUE(test::waitUntil([&] { return pageName() == QStringLiteral("approvalMessageView"); }));
    find(QStringLiteral("reasonField"))->setProperty("text", QStringLiteral("Sold it"));
    ASSERT_TRUE(click(QStringLiteral("confirmButton")));
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_TRUE(visible(QStringLiteral("messageSpinner")));
    test::pressKey(window, Qt::Key_Escape);
    test::drainEvents();
    EXPECT_TRUE(sheetShown()) << "the sheet closed as if the request were cancelled";
    EXPECT_EQ(pageName(), QStringLiteral("approvalMessageView"));
    EXPECT_TRUE(alertShown(QStringLiteral("messageAlert")));
    EXPECT_EQ(approval->error(), beingSent);
    EXPECT_NE(flow.mode(id), nullptr) << "the filing was dropped";
    picture(QStringLiteral("approval-sending-cancel-refused"));
    sending.open();
    ASSERT_TRUE(test::waitUntil([&] { return pageName() == QStringLiteral("approvalMessageSentView"); }));
    EXPECT_TRUE(sheetShown());
    EXPECT_EQ(requests.size(), 1u);
}

class SafeWallSettingsPageTest : public SafeWallPagesTest {
protected:
    std::unique_ptr<ConfigureSafeWallViewModel> settings;

    // The page at `size`: by default as a test sees it; in the "You" tab it is 507 by 395.
    void showSettings(QSize size = QSize(560, 420))
    {
        settings = std::make_unique<ConfigureSafeWallViewModel>(store, safeWallRepository, userRepository,
            ConfigureSafeWallViewModel::SafeWallMode::settings, ConfigureSafeWallViewModel::Mode::fortress);
        show(R"(
            import QtQuick
            import Quellstay.SafeWall
            ConfigureSafeWallView {}
        )",
            { { "viewModel", QVariant::fromValue(settings.get()) } }, size);
        test::drainEvents();
    }
};

TEST_F(SafeWallSettingsPageTest, ChoosesTheGateAndTheWaitAndSaves)
{
    loadStore(test::waitConfig(45), { test::partnerJson("p-1", "Ann Example") });
    showSettings();
    ASSERT_TRUE(test::waitUntil([&] { return !settings->isLoading(); }));

    EXPECT_TRUE(visible(QStringLiteral("fortressRow")));
    EXPECT_TRUE(visible(QStringLiteral("timeField")));
    EXPECT_EQ(text(QStringLiteral("timeField")), QStringLiteral("45 minutes"));
    picture(QStringLiteral("settings-guarded"));

    ASSERT_TRUE(click(QStringLiteral("timeField")));
    EXPECT_TRUE(visible(QStringLiteral("waitTimeList")) || visible(QStringLiteral("waitTimeItem0")));
    // The list shows the wait set now, marked, before the longer ones offered.
    EXPECT_EQ(text(QStringLiteral("waitTimeItem0")), QStringLiteral("45 minutes"));
    EXPECT_TRUE(visible(QStringLiteral("currentMark")));
    picture(QStringLiteral("settings-time-list"));
    // Its entries lie clear of "Save" and above everything behind them, which is out of reach.
    QObject* list = root->findChild<QObject*>(QStringLiteral("waitTimeList"));
    QQuickItem* listItem = test::popupItemOf(list);
    ASSERT_TRUE(listItem);
    test::drainEvents();
    EXPECT_EQ(test::reachableOutside(window, listItem).join(QStringLiteral(", ")).toStdString(), "");
    const QRectF listArea = listItem->mapRectToScene(QRectF(0, 0, listItem->width(), listItem->height()));
    QQuickItem* save = find(QStringLiteral("saveButton"));
    EXPECT_FALSE(listArea.intersects(save->mapRectToScene(QRectF(0, 0, save->width(), save->height()))))
        << "the list covers Save";
    // A click on the field closes the list and does not open it again.
    QQuickItem* field = find(QStringLiteral("timeField"));
    QTest::mouseClick(&window, Qt::LeftButton, {}, test::QmlScene::centreOf(field));
    test::drainEvents();
    ASSERT_TRUE(test::waitUntil([&] { return !list->property("visible").toBool(); }));
    test::drainEvents();
    EXPECT_FALSE(list->property("visible").toBool());
    ASSERT_TRUE(click(QStringLiteral("timeField")));
    ASSERT_TRUE(test::waitUntil([&] { return list->property("opened").toBool(); }));
    // An entry pressed as assistive technology presses it chooses it, as a click does.
    press(QStringLiteral("waitTimeItem2"));
    EXPECT_EQ(settings->selectedTime(), 180);
    ASSERT_TRUE(test::waitUntil([&] { return !list->property("visible").toBool(); }));
    ASSERT_TRUE(click(QStringLiteral("timeField")));
    ASSERT_TRUE(test::waitUntil([&] { return list->property("opened").toBool(); }));
    ASSERT_TRUE(click(QStringLiteral("waitTimeItem2")));
    EXPECT_EQ(settings->selectedTime(), 360);
    EXPECT_FALSE(visible(QStringLiteral("waitTimeItem0")));
    EXPECT_EQ(text(QStringLiteral("timeField")), QStringLiteral("6 hours"));

    // Lengthening the wait goes out at once.
    ASSERT_TRUE(click(QStringLiteral("saveButton")));
    ASSERT_TRUE(test::waitUntil([&] { return !safeWallRepository.calls.empty() && !settings->isLoading(); }));
    EXPECT_EQ(safeWallRepository.calls.back().method, "update");
    EXPECT_EQ(safeWallRepository.calls.back().waitTime, 360);
    ASSERT_TRUE(test::waitUntil([&] { return settings->bannerData() && visible(QStringLiteral("saveButton")); }));
    // The banner fades in over the top of the page.
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem* slot = find(QStringLiteral("bannerSlot"));
        return slot && slot->opacity() >= 1.0;
    }));
    // The page's lines lie below the banner, none cut by its edge.
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem* content = find(QStringLiteral("settingsContent"));
        QQuickItem* body = find(QStringLiteral("bannerBody"));
        const QRectF banner = body->mapRectToScene(QRectF(0, 0, body->width(), body->height()));
        return content->mapRectToScene(QRectF(0, 0, content->width(), content->height())).top() >= banner.bottom();
    }));
    picture(QStringLiteral("settings-saved"));
    settings->clearBanner();
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem* slot = find(QStringLiteral("bannerSlot"));
        return !slot || !slot->isVisible() || slot->opacity() <= 0.0;
    }));

    ASSERT_TRUE(click(QStringLiteral("fortressRow")));
    EXPECT_TRUE(settings->isFortressSelected());
    EXPECT_FALSE(visible(QStringLiteral("timeField")));
    picture(QStringLiteral("settings-fortress"));
}

// A save shows its banner, which takes room above the options for 5 s: in the page's place in
// the "You" tab, "Save" then lies below the time field, never over it, and the page scrolls to
// keep the pressed "Save" whole in view.
TEST_F(SafeWallSettingsPageTest, TheBannerOfASaveLeavesSaveClearOfTheOptions)
{
    loadStore(test::waitConfig(45), { test::partnerJson("p-1", "Ann Example") });
    showSettings(QSize(507, 395));
    ASSERT_TRUE(test::waitUntil([&] { return !settings->isLoading(); }));
    ASSERT_TRUE(click(QStringLiteral("saveButton")));
    ASSERT_TRUE(test::waitUntil([&] { return settings->bannerData() && !settings->isLoading(); }));
    // Once the banner is in and the page has moved under it.
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem* slot = find(QStringLiteral("bannerSlot"));
        QQuickItem* view = find(QStringLiteral("settingsScroller"));
        QQuickItem* body = find(QStringLiteral("bannerBody"));
        return slot && slot->opacity() >= 1.0 && view && body
            && view->mapToScene(QPointF(0, 0)).y() >= body->mapToScene(QPointF(0, body->height())).y();
    }));
    test::drainEvents();
    const auto area = [&](const char* name) {
        QQuickItem* item = find(QString::fromLatin1(name));
        return item && item->isVisible() ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    };
    ASSERT_FALSE(area("timeField").isNull());
    EXPECT_GE(area("saveButton").top(), area("timeField").bottom()) << "Save is drawn over the time field";
    // The page scrolled to keep "Save", just pressed, whole in view, and shows that it scrolls.
    const QRectF view = area("settingsScroller");
    EXPECT_TRUE(view.contains(area("saveButton")))
        << "Save ends at " << area("saveButton").bottom() << ", the page at " << view.bottom();
    EXPECT_TRUE(visible(QStringLiteral("settingsScrollBar")));
    picture(QStringLiteral("settings-saved-in-tab"));
    settings->clearBanner();
}

// The time field's list by keys: Return opens it, the arrows, Home and End move between its
// entries, Return chooses one, and the focus is back on the field, drawn, as the list closes.
TEST_F(SafeWallSettingsPageTest, TheWaitTimeListWorksByKeys)
{
    loadStore(test::waitConfig(45), { test::partnerJson("p-1", "Ann Example") });
    showSettings(QSize(507, 395));
    ASSERT_TRUE(test::waitUntil([&] { return !settings->isLoading(); }));
    ASSERT_TRUE(test::activate(window));
    QQuickItem* fieldButton
        = test::QmlScene::findItem(find(QStringLiteral("timeField")), QStringLiteral("fieldMenuButton"));
    ASSERT_TRUE(fieldButton);
    fieldButton->forceActiveFocus(Qt::TabFocusReason);
    QObject* list = root->findChild<QObject*>(QStringLiteral("waitTimeList"));
    ASSERT_TRUE(list);
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return list->property("opened").toBool(); }));
    test::drainEvents();

    const QString entry0 = text(QStringLiteral("waitTimeItem0"));
    const QString entry1 = text(QStringLiteral("waitTimeItem1"));
    ASSERT_EQ(test::focusedName(window), entry0) << "the list opens on its first entry";
    // Each entry's ring, whole and clear of its words ("1 hour" among them).
    for (int entry = 0; find(QStringLiteral("waitTimeItem%1").arg(entry)); ++entry) {
        SCOPED_TRACE(text(QStringLiteral("waitTimeItem%1").arg(entry)).toStdString());
        test::expectClearRing(window, find(QStringLiteral("waitTimeItem%1").arg(entry)));
    }
    find(QStringLiteral("waitTimeItem0"))->forceActiveFocus(Qt::TabFocusReason);
    test::pressKey(window, Qt::Key_Down);
    EXPECT_EQ(test::focusedName(window), entry1) << "Down moves within the list";
    test::pressKey(window, Qt::Key_Up);
    EXPECT_EQ(test::focusedName(window), entry0) << "Up moves back";
    test::pressKey(window, Qt::Key_Down);
    const QString chosen = entry1;
    test::pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return !list->property("visible").toBool(); }));
    test::drainEvents();
    EXPECT_EQ(text(QStringLiteral("timeField")), chosen);
    EXPECT_EQ(window.activeFocusItem(), fieldButton) << "the focus went to " << test::focusedName(window).toStdString();
    EXPECT_GE(test::focusMarkContrast(window, fieldButton), 3.0) << "the field has the focus unseen";
}

TEST_F(SafeWallSettingsPageTest, TheModesAreRadioButtonsThatTellWhichIsChosen)
{
    loadStore(test::waitConfig(45), { test::partnerJson("p-1", "Ann Example") });
    showSettings();
    ASSERT_TRUE(test::waitUntil([&] { return !settings->isLoading(); }));
    const auto told = [&](const char* row) {
        QQuickItem* button = test::QmlScene::findItem(find(QString::fromLatin1(row)), QStringLiteral("optionButton"));
        QAccessibleInterface* element = button ? QAccessible::queryAccessibleInterface(button) : nullptr;
        if (!element) {
            return std::string("none");
        }
        const QAccessible::State state = element->state();
        return element->text(QAccessible::Name).toStdString()
            + (element->role() == QAccessible::RadioButton ? " radio" : " other")
            + (state.checkable ? "" : " uncheckable") + (state.checked ? " checked" : "");
    };
    EXPECT_EQ(told("fortressRow"), "Fortress Mode radio");
    EXPECT_EQ(told("guardedRow"), "Guarded Mode radio checked");
    ASSERT_TRUE(click(QStringLiteral("fortressRow")));
    EXPECT_EQ(told("fortressRow"), "Fortress Mode radio checked");
    EXPECT_EQ(told("guardedRow"), "Guarded Mode radio");
    // A click on the chosen one leaves it chosen.
    ASSERT_TRUE(click(QStringLiteral("fortressRow")));
    EXPECT_EQ(told("fortressRow"), "Fortress Mode radio checked");

    // Up and Down move to the other mode and choose it; at the last one Down stays.
    ASSERT_TRUE(test::activate(window));
    QQuickItem* fortress
        = test::QmlScene::findItem(find(QStringLiteral("fortressRow")), QStringLiteral("optionButton"));
    ASSERT_TRUE(fortress);
    fortress->forceActiveFocus(Qt::TabFocusReason);
    test::pressKey(window, Qt::Key_Down);
    EXPECT_EQ(test::focusedName(window), QStringLiteral("Guarded Mode"));
    EXPECT_EQ(told("guardedRow"), "Guarded Mode radio checked");
    EXPECT_FALSE(settings->isFortressSelected());
    test::pressKey(window, Qt::Key_Down);
    EXPECT_EQ(test::focusedName(window), QStringLiteral("Guarded Mode"));
    test::pressKey(window, Qt::Key_Up);
    EXPECT_EQ(test::focusedName(window), QStringLiteral("Fortress Mode"));
    EXPECT_EQ(told("fortressRow"), "Fortress Mode radio checked");
    EXPECT_TRUE(settings->isFortressSelected());
}

TEST_F(SafeWallSettingsPageTest, WithoutPartnersOnlyTheWaitIsOffered)
{
    loadStore(std::nullopt, {});
    showSettings();
    ASSERT_TRUE(test::waitUntil([&] { return !settings->isLoading(); }));

    EXPECT_FALSE(visible(QStringLiteral("fortressRow")));
    EXPECT_FALSE(visible(QStringLiteral("fortressDivider")));
    EXPECT_TRUE(visible(QStringLiteral("timeField")));
    EXPECT_EQ(text(QStringLiteral("timeField")), QStringLiteral("1 hour"));
    picture(QStringLiteral("settings-no-partner"));

    ASSERT_TRUE(click(QStringLiteral("saveButton")));
    ASSERT_TRUE(test::waitUntil([&] { return !safeWallRepository.calls.empty() && !settings->isLoading(); }));
    EXPECT_EQ(safeWallRepository.calls.back().method, "create");
    EXPECT_EQ(safeWallRepository.calls.back().unlockRule, SafeWallConfig::UnlockRule::timePassed);
    // The save ends with a refresh from the service: the test ends with it, not in its middle.
    ASSERT_TRUE(test::waitUntil([&] { return settings->bannerData() ? true : false; }));
}

} // namespace
} // namespace qst
