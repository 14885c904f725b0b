// The partner-approval road of the gate end to end: a guarded change opens the gate at the
// partner list; the user picks a partner, writes the reason and confirms; the service receives
// the change with the approval request; the sent page's button closes the sheet.

#include "Quellstay/SafeWall/ConfigureSafeWallViewModel.h"
#include "Quellstay/SafeWall/PartnerApprovalViewModel.h"
#include "Quellstay/SafeWall/SafeWallMessages.h"

#include "QSTRepository/Protection/SafeWallRepository.h"
#include "QSTShared/SharedStrings.h"

#include "SafeWallTestSupport.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

using Mode = SafeWallCoordinator::Mode;
using UnlockRule = SafeWallConfig::UnlockRule;

QCoro::Task<void> approvalDone()
{
    co_return;
}

QString message(std::string_view text)
{
    return SafeWallMessages::text(text);
}

// An approval action that keeps the requests it was run with; it can be held or made to fail.
struct RecordingApproval {
    std::vector<SafeWallApprovalRequest> requests;
    std::optional<std::string> failWith;
    test::Latch* latch = nullptr;
    int finished = 0;

    Mode mode()
    {
        return Mode::requestApproval([this](SafeWallApprovalRequest request) { return run(std::move(request)); });
    }

    QCoro::Task<void> run(SafeWallApprovalRequest request)
    {
        requests.push_back(std::move(request));
        if (latch) {
            co_await latch->wait();
        }
        ++finished;
        if (failWith) {
            throw SessionError::serverError(*failWith);
        }
    }
};

// How often `line` ("METHOD /path") is among `lines`.
long countOf(const std::vector<std::string>& lines, const std::string& line)
{
    return std::count(lines.begin(), lines.end(), line);
}

class ApprovalRoadTest : public test::SafeWallTest {
protected:
    void SetUp() override
    {
        SafeWallTest::SetUp();
        loadStore(SafeWallConfig("sw-1", UnlockRule::partnerApprove, std::nullopt, "p-2"),
            { test::partnerJson("p-1", "Ann", "+15550100"), test::partnerJson("p-2", "Bo") });
    }

    std::vector<std::string> partnerRows(PartnerApprovalViewModel& model)
    {
        std::vector<std::string> rows;
        QAbstractItemModel* partners = model.partners();
        for (int row = 0; row < partners->rowCount(); ++row) {
            const QModelIndex index = partners->index(row, 0);
            std::string text = partners->data(index, ApprovalPartnerListModel::fullNameRole).toString().toStdString();
            if (partners->data(index, ApprovalPartnerListModel::isSelectedRole).toBool()) {
                text += " (selected)";
            }
            if (partners->data(index, ApprovalPartnerListModel::isPrimaryRole).toBool()) {
                text += " (primary)";
            }
            rows.push_back(text);
        }
        return rows;
    }

    // Opens the gate for `approval`, picks `partnerId` and goes on to the reason page.
    std::unique_ptr<PartnerApprovalViewModel> reachTheReasonPage(RecordingApproval& approval, const QString& partnerId)
    {
        const QUuid id = flow.openGate(approval.mode());
        auto model = std::make_unique<PartnerApprovalViewModel>(flow, store);
        model->selectPartner(partnerId);
        model->continueToMessage(id);
        EXPECT_EQ(flow.currentPage(), QStringLiteral("approvalMessage"));
        return model;
    }

    // Confirms a reason for an approval action that stays held on `latch`.
    std::unique_ptr<PartnerApprovalViewModel> confirmHeld(RecordingApproval& approval, test::Latch& latch)
    {
        approval.latch = &latch;
        auto model = reachTheReasonPage(approval, QStringLiteral("p-1"));
        model->setApprovalMessage(QStringLiteral("reason"));
        model->sendApprovalRequest();
        return model;
    }
};

TEST_F(ApprovalRoadTest, TheServiceReceivesTheChangeWithTheExactRequest)
{
    SafeWallRepository repository(client, preferences);
    ConfigureSafeWallViewModel settings(store, repository, userRepository,
        ConfigureSafeWallViewModel::SafeWallMode::settings, ConfigureSafeWallViewModel::Mode::fortress);
    settings.navigateToSafeWall = flow.gateHandler();
    service.respond("PATCH", "/trigger-blocker/configs", { 200, "{}" });

    settings.setSelectedMode(ConfigureSafeWallViewModel::Mode::guarded);
    settings.setSelectedTime(180);
    settings.saveSelection();
    EXPECT_TRUE(flow.isPresented());
    EXPECT_EQ(flow.currentPage(), QStringLiteral("partnerApproval"));
    const QString id = flow.currentModeId();
    service.clearRequests();

    PartnerApprovalViewModel approval(flow, store);
    EXPECT_EQ(partnerRows(approval), (std::vector<std::string> { "Ann", "Bo (primary)" }));
    approval.continueToMessage(id);
    EXPECT_EQ(approval.error(), message(SafeWallMessages::selectPartner));
    EXPECT_EQ(flow.currentPage(), QStringLiteral("partnerApproval"));
    approval.clearError();

    approval.selectPartner(QStringLiteral("p-2"));
    approval.selectPartner(QStringLiteral("p-1"));
    EXPECT_EQ(partnerRows(approval), (std::vector<std::string> { "Ann (selected)", "Bo (primary)" }));
    approval.continueToMessage(id);
    EXPECT_EQ(flow.currentPage(), QStringLiteral("approvalMessage"));

    approval.setApprovalMessage(QStringLiteral("  I need the afternoon for a course \n"));
    approval.sendApprovalRequest();
    EXPECT_TRUE(approval.isLoading());
    ASSERT_TRUE(test::waitUntil([&] { return !approval.isLoading(); }));
    EXPECT_EQ(approval.error(), QString());
    EXPECT_EQ(flow.currentPage(), QStringLiteral("approvalMessageSent"));
    EXPECT_EQ(flow.currentPageHeight(), 328);

    const nlohmann::json expected = {
        { "reason", "I need the afternoon for a course" },
        { "recipient",
            { { "email", "p-1@example.com" }, { "fullName", "Ann" }, { "phone", "+15550100" }, { "id", "p-1" } } },
        { "confirmationText", std::string(SharedStrings::solemnAffirmation) },
        { "safeWall", { { "unlockRule", "timePassed" }, { "waitTime", 180 } } },
    };
    EXPECT_EQ(bodyOf("PATCH", "/trigger-blocker/configs"), expected);

    approval.finish();
    EXPECT_FALSE(flow.isPresented());

    approval.sendApprovalRequest();
    EXPECT_EQ(approval.error(), message(SafeWallMessages::alreadySent));
    test::drainEvents();
    EXPECT_EQ(countOf(requestLines(), "PATCH /trigger-blocker/configs"), 1);
}

TEST_F(ApprovalRoadTest, TheReasonIsTrimmedRequiredAndLimited)
{
    struct Row {
        const char* name;
        QString typed;
        std::optional<std::string_view> refusal;
        std::string sent;
    };
    const QString face = QString::fromUcs4(U"\U0001F600");
    const Row rows[] {
        { "empty", QString(), SafeWallMessages::enterMessage, "" },
        { "blanks only", QStringLiteral(" \t\n  "), SafeWallMessages::enterMessage, "" },
        { "1,001 characters", QString(1001, QLatin1Char('x')), SafeWallMessages::reasonTooLong, "" },
        { "1,000 characters after trimming", QStringLiteral("  ") + QString(1000, QLatin1Char('y')) + "\n",
            std::nullopt, std::string(1000, 'y') },
        { "1,000 characters of two UTF-16 units", face.repeated(1000), std::nullopt,
            face.repeated(1000).toStdString() },
        { "one blank inside", QStringLiteral(" a b "), std::nullopt, "a b" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingApproval approval;
        auto model = reachTheReasonPage(approval, QStringLiteral("p-2"));
        model->setApprovalMessage(row.typed);
        model->sendApprovalRequest();
        test::drainEvents();
        if (row.refusal) {
            EXPECT_EQ(model->error(), message(*row.refusal));
            EXPECT_TRUE(approval.requests.empty());
            EXPECT_EQ(flow.currentPage(), QStringLiteral("approvalMessage"));
        } else {
            EXPECT_EQ(model->error(), QString());
            ASSERT_EQ(approval.requests.size(), 1u);
            EXPECT_EQ(approval.requests[0].reason, row.sent);
            EXPECT_EQ(approval.requests[0].recipient, (Recipient { "p-2@example.com", "Bo", "", "p-2" }));
            EXPECT_EQ(approval.requests[0].confirmationText, std::string(SharedStrings::solemnAffirmation));
            EXPECT_EQ(flow.currentPage(), QStringLiteral("approvalMessageSent"));
        }
    }
}

TEST_F(ApprovalRoadTest, ChecksComeInOrderAndSendNothing)
{
    RecordingApproval approval;
    const QUuid id = flow.openGate(approval.mode());
    PartnerApprovalViewModel model(flow, store);

    model.sendApprovalRequest();
    EXPECT_EQ(model.error(), message(SafeWallMessages::enterMessage)) << "the reason comes before the partner";
    model.setApprovalMessage(QStringLiteral("reason"));
    model.sendApprovalRequest();
    EXPECT_EQ(model.error(), message(SafeWallMessages::missingPartner));
    model.selectPartner(QStringLiteral("p-1"));
    model.sendApprovalRequest();
    EXPECT_EQ(model.error(), message(SafeWallMessages::unexpectedNavigationMode)) << "no filing chosen yet";

    // A wait filed where an approval is expected.
    const QUuid wait = flow.openGate(Mode::timer(test::waitConfig(60), [] { return approvalDone(); }));
    model.continueToMessage(wait);
    model.sendApprovalRequest();
    EXPECT_EQ(model.error(), message(SafeWallMessages::invalidModeForApproval));
    model.continueToMessage(id); // forgotten by the second opening
    model.sendApprovalRequest();
    EXPECT_EQ(model.error(), message(SafeWallMessages::unexpectedNavigationMode));
    EXPECT_TRUE(approval.requests.empty());
}

TEST_F(ApprovalRoadTest, AFailureKeepsTheReasonPageAndMayBeRetried)
{
    RecordingApproval approval;
    approval.failWith = "Oops something happened";
    auto model = reachTheReasonPage(approval, QStringLiteral("p-1"));
    model->setApprovalMessage(QStringLiteral("reason"));
    model->sendApprovalRequest();
    test::drainEvents();
    EXPECT_EQ(model->error(), QStringLiteral("Oops something happened"));
    EXPECT_EQ(model->viewState(), PartnerApprovalViewModel::ViewState::populated);
    EXPECT_EQ(flow.currentPage(), QStringLiteral("approvalMessage"));
    EXPECT_EQ(model->approvalMessage(), QStringLiteral("reason"));
    EXPECT_EQ(model->selectedPartnerId(), QStringLiteral("p-1"));

    approval.failWith.reset();
    model->clearError();
    model->sendApprovalRequest();
    test::drainEvents();
    EXPECT_EQ(approval.requests.size(), 2u);
    EXPECT_EQ(flow.rowCount(), 3) << "one sent page";
}

TEST_F(ApprovalRoadTest, ASecondConfirmIsRefusedWhileTheRequestRuns)
{
    test::Latch latch;
    RecordingApproval approval;
    auto model = confirmHeld(approval, latch);
    EXPECT_TRUE(model->isLoading());
    model->sendApprovalRequest();
    EXPECT_EQ(model->error(), message(SafeWallMessages::alreadyRunning));
    EXPECT_EQ(approval.requests.size(), 1u);

    latch.open();
    ASSERT_TRUE(test::waitUntil([&] { return !model->isLoading(); }));
    EXPECT_EQ(flow.currentPage(), QStringLiteral("approvalMessageSent"));
    EXPECT_EQ(flow.rowCount(), 3);
}

// A request on its way cannot be called back, so a cancel then drops nothing and leaves the sheet up,
// saying that the change is being sent; once the request has failed the change can be cancelled.
TEST_F(ApprovalRoadTest, ACancelIsRefusedWhileTheRequestRunsAndTakenOnceItFailed)
{
    test::Latch latch;
    RecordingApproval approval;
    approval.failWith = "Oops something happened";
    auto model = confirmHeld(approval, latch);
    const QUuid id = model->modeId().value_or(QUuid());
    ASSERT_TRUE(model->isLoading());

    model->cancel();
    EXPECT_EQ(model->error(), message(SafeWallMessages::alreadyRunning));
    EXPECT_TRUE(flow.isPresented());
    EXPECT_NE(flow.mode(id), nullptr);

    latch.open();
    ASSERT_TRUE(test::waitUntil([&] { return !model->isLoading(); }));
    EXPECT_EQ(model->error(), QStringLiteral("Oops something happened"));
    EXPECT_EQ(flow.currentPage(), QStringLiteral("approvalMessage"));

    model->cancel();
    EXPECT_FALSE(flow.isPresented());
    EXPECT_EQ(flow.mode(id), nullptr);
    EXPECT_EQ(approval.requests.size(), 1u);
}

TEST_F(ApprovalRoadTest, AnEarlierFilingsRequestNeverMovesALaterSheet)
{
    test::Latch latch;
    RecordingApproval approval;
    auto model = confirmHeld(approval, latch);

    // The gate opened over the sheet whose request is on its way (which no cancel closes).
    RecordingApproval later;
    flow.openGate(later.mode());
    model.reset(); // the sheet of the earlier filing went away
    latch.open();
    ASSERT_TRUE(test::waitUntil([&] { return approval.finished == 1; }));
    test::drainEvents();
    EXPECT_EQ(flow.currentPage(), QStringLiteral("partnerApproval"));
    EXPECT_EQ(flow.rowCount(), 1);
    EXPECT_TRUE(flow.isPresented());
    EXPECT_TRUE(log.contains("debug|☠️ PartnerApprovalViewModel deinit call"));
}

TEST_F(ApprovalRoadTest, RetryRefreshesThePartnerList)
{
    RecordingApproval approval;
    flow.openGate(approval.mode());
    PartnerApprovalViewModel model(flow, store);
    model.selectPartner(QStringLiteral("p-1"));
    servePartners({ test::partnerJson("p-3", "Cy"), test::partnerJson("p-1", "Ann") });

    model.retry();
    EXPECT_TRUE(model.isLoading());
    model.retry(); // while one fetch runs: nothing
    ASSERT_TRUE(test::waitUntil([&] { return !model.isLoading(); }));
    EXPECT_EQ(partnerRows(model), (std::vector<std::string> { "Cy", "Ann (selected)" }));
    EXPECT_EQ(countOf(requestLines(), "GET /partner-notification"), 2)
        << "one fetch at set-up, one for the two retries";
}

} // namespace
} // namespace qst
