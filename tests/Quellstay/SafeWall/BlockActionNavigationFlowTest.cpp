#include "Quellstay/SafeWall/BlockActionNavigationFlow.h"
#include "Quellstay/SafeWall/SafeWallActionCatalog.h"

#include "QSTNetwork/SessionError.h"

#include "Async.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>

namespace qst {
namespace {

using Destination = BlockActionNavigationDestination;
using Kind = Destination::Kind;
using Mode = SafeWallCoordinator::Mode;

QCoro::Task<void> done()
{
    co_return;
}

Mode timerMode()
{
    return Mode::timer(SafeWallConfig({}, SafeWallConfig::UnlockRule::timePassed, 60, {}), [] { return done(); });
}

Mode approvalMode()
{
    return Mode::requestApproval([](SafeWallApprovalRequest) { return done(); });
}

std::vector<QString> pageNames(const BlockActionNavigationFlow& flow)
{
    std::vector<QString> names;
    for (int row = 0; row < flow.rowCount(); ++row) {
        names.push_back(flow.data(flow.index(row), BlockActionNavigationFlow::destinationRole).toString());
    }
    return names;
}

TEST(BlockActionNavigationDestination, EqualityAndHashTakeTheCaseAndItsIdentifier)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    const std::hash<Destination> hash;
    EXPECT_EQ(Destination::waitTime(a), Destination::waitTime(a));
    EXPECT_EQ(hash(Destination::waitTime(a)), hash(Destination::waitTime(a)));
    EXPECT_NE(Destination::waitTime(a), Destination::waitTime(b));
    EXPECT_NE(Destination::waitTime(a), Destination::partnerApproval(a));
    EXPECT_EQ(Destination::countdownView(), (Destination { Kind::countdownView, a }));
    EXPECT_EQ(hash(Destination::countdownView()), hash(Destination { Kind::countdownView, a }));

    const std::unordered_set<Destination> set { Destination::waitTime(a), Destination::partnerApproval(a),
        Destination::approvalMessage(), Destination::approvalMessageSent(), Destination::countdownView(),
        Destination::waitTime(a) };
    EXPECT_EQ(set.size(), 5u);
}

TEST(BlockActionNavigationDestination, PageSizes)
{
    using Size = Destination::PageSize;
    struct Row {
        Kind kind;
        const char* name;
        Size size;
    };
    const Row rows[] {
        { Kind::partnerApproval, "partnerApproval", { std::nullopt, std::nullopt, 280, 456 } },
        { Kind::approvalMessage, "approvalMessage", { 576, 300, std::nullopt, std::nullopt } },
        { Kind::approvalMessageSent, "approvalMessageSent", { 576, 328, std::nullopt, std::nullopt } },
        { Kind::waitTime, "waitTime", { 480, 268, std::nullopt, std::nullopt } },
        { Kind::countdownView, "countdownView", { 480, 339, std::nullopt, std::nullopt } },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Destination::pageSize(row.kind), row.size) << row.name;
        EXPECT_EQ(Destination::name(row.kind), QString::fromLatin1(row.name));
    }
}

TEST(BlockActionNavigationFlow, OpeningTheGateFilesOneActionAndShowsItsFirstPage)
{
    BlockActionNavigationFlow flow;
    QSignalSpy presented(&flow, &BlockActionNavigationFlow::isPresentedChanged);

    const QUuid wait = flow.openGate(timerMode());
    EXPECT_TRUE(flow.isPresented());
    EXPECT_EQ(flow.presentedModeId(), wait);
    EXPECT_EQ(pageNames(flow), std::vector<QString> { "waitTime" });
    EXPECT_EQ(flow.currentModeId(), wait.toString(QUuid::WithoutBraces));
    EXPECT_EQ(flow.currentPageWidth(), 480);
    EXPECT_EQ(flow.currentPageHeight(), 268);
    ASSERT_NE(flow.mode(wait), nullptr);
    EXPECT_EQ(flow.mode(wait)->kind(), Mode::Kind::timer);

    flow.append(Destination::countdownView());
    EXPECT_EQ(flow.currentPage(), QStringLiteral("countdownView"));
    EXPECT_EQ(flow.currentModeId(), QString());

    // A second action forgets the first: one entry, one page.
    const QUuid approval = flow.openGate(approvalMode());
    EXPECT_EQ(flow.modes().size(), 1u);
    EXPECT_EQ(flow.mode(wait), nullptr);
    EXPECT_EQ(pageNames(flow), std::vector<QString> { "partnerApproval" });
    EXPECT_EQ(flow.currentPageWidth(), -1);
    EXPECT_EQ(flow.currentPageMinimumHeight(), 280);
    EXPECT_EQ(flow.currentPageMaximumHeight(), 456);
    EXPECT_EQ(flow.data(flow.index(0), BlockActionNavigationFlow::modeIdRole).toString(),
        approval.toString(QUuid::WithoutBraces));

    // A self-accountable change opens at the wait page too.
    flow.openGate(Mode::configureFromSettings());
    EXPECT_EQ(pageNames(flow), std::vector<QString> { "waitTime" });
    EXPECT_EQ(presented.count(), 1) << "the sheet stayed up across the three openings";
}

TEST(BlockActionNavigationFlow, OnlyTheCurrentFilingClosesTheSheet)
{
    BlockActionNavigationFlow flow;
    const QUuid first = flow.openGate(timerMode());
    const QUuid second = flow.openGate(timerMode());

    EXPECT_FALSE(flow.dismiss(first));
    EXPECT_TRUE(flow.isPresented());
    flow.cancel(first);
    EXPECT_TRUE(flow.isPresented());
    EXPECT_NE(flow.mode(second), nullptr);

    EXPECT_TRUE(flow.dismiss(second));
    EXPECT_FALSE(flow.isPresented());
    EXPECT_NE(flow.mode(second), nullptr) << "hiding keeps the filed action";
    EXPECT_EQ(flow.rowCount(), 1) << "and its pages";
}

TEST(BlockActionNavigationFlow, ALogOutClosesTheSheetAndForgetsItsFilings)
{
    BlockActionNavigationFlow flow;
    const QUuid id = flow.openGate(approvalMode());
    flow.append(Destination::approvalMessage());
    ASSERT_TRUE(flow.isPresented());

    flow.clearSessionState();
    EXPECT_FALSE(flow.isPresented());
    EXPECT_EQ(flow.rowCount(), 0);
    EXPECT_EQ(flow.mode(id), nullptr);
    EXPECT_TRUE(flow.presentedModeId().isNull());
}

TEST(BlockActionNavigationFlow, CancelDropsTheFiledAction)
{
    BlockActionNavigationFlow flow;
    const QUuid id = flow.openGate(approvalMode());
    flow.cancel();
    EXPECT_FALSE(flow.isPresented());
    EXPECT_EQ(flow.mode(id), nullptr);
}

TEST(BlockActionNavigationFlow, ThePathIsAListModel)
{
    BlockActionNavigationFlow flow;
    QSignalSpy inserted(&flow, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&flow, &QAbstractItemModel::rowsRemoved);
    flow.openWaitTime(timerMode());
    flow.append(Destination::countdownView());
    EXPECT_EQ(inserted.count(), 2);
    flow.removeLast();
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(pageNames(flow), std::vector<QString> { "waitTime" });
    flow.removeLast();
    flow.removeLast(); // nothing left: no effect
    EXPECT_EQ(flow.rowCount(), 0);
    EXPECT_EQ(flow.currentPage(), QString());
    EXPECT_EQ(flow.currentPageHeight(), -1);

    const auto roles = flow.roleNames();
    EXPECT_EQ(roles.value(BlockActionNavigationFlow::destinationRole), QByteArray("destination"));
    EXPECT_EQ(roles.value(BlockActionNavigationFlow::pageHeightRole), QByteArray("pageHeight"));
}

TEST(BlockActionNavigationFlow, TheGateHandlerOutlivesNothing)
{
    auto flow = std::make_unique<BlockActionNavigationFlow>();
    const SafeWallGateHandler handler = flow->gateHandler();
    handler(approvalMode());
    EXPECT_TRUE(flow->isPresented());
    EXPECT_EQ(flow->currentPage(), QStringLiteral("partnerApproval"));
    flow.reset();
    handler(timerMode()); // the flow is gone: nothing happens
}

TEST(BlockActionNavigationFlow, ARunThatSucceededIsNotStartedAgain)
{
    BlockActionNavigationFlow flow;
    const QUuid id = flow.openGate(approvalMode());
    EXPECT_TRUE(flow.beginRun(id));
    EXPECT_FALSE(flow.beginRun(id)) << "while it runs";
    flow.endRun(id, false);
    EXPECT_TRUE(flow.beginRun(id)) << "a failed run may be tried again";
    flow.endRun(id, true);
    EXPECT_FALSE(flow.beginRun(id));
    EXPECT_TRUE(flow.hasSucceeded(id));
}

TEST(SafeWallActionCatalog, RunsRecordsByKind)
{
    SafeWallActionCatalog catalog;
    std::vector<Json> received;
    catalog.add("logOut", [&received](Json arguments) {
        received.push_back(arguments);
        return done();
    });

    const SafeWallActionRecord record { "logOut", Json { { "device", "d-1" } } };
    const Mode mode = catalog.timerMode(SafeWallConfig({}, SafeWallConfig::UnlockRule::timePassed, 60, {}), record);
    ASSERT_EQ(mode.kind(), Mode::Kind::timer);
    ASSERT_TRUE(mode.timerRecord()->has_value());
    EXPECT_EQ(**mode.timerRecord(), record);
    EXPECT_EQ(mode.timerConfig()->waitTime, 60);
    test::await((*mode.timerAction())());
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], record.arguments);

    try {
        test::await(catalog.run({ "unknown", Json::object() }));
        FAIL() << "an unknown kind runs nothing";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.message(), "Unknown guarded action \"unknown\".");
    }
    EXPECT_EQ(received.size(), 1u);
}

} // namespace
} // namespace qst
