// Reports of the engine that the service could not take when they were made reach it once it
// answers again, across an outage, a restart and a killed process.

#include "ReportScenario.h"

#include "X11TestClient.h"

#include <QDateTime>

#include <csignal>

namespace qst::test {
namespace {

using namespace std::chrono_literals;

using ReportDelivery = ReportScenario;

TEST_F(ReportDelivery, ReportsMadeWhileTheServiceIsAwayReachItOnceEachInOrderWhenItIsBack)
{
    const std::string ruleId = ruleForThePad(true);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());

    serviceDown();
    std::vector<Detection> detections;
    const auto pad = detectedPad(detections);
    ASSERT_TRUE(pad);
    // The send fails, and the log says so.
    EXPECT_TRUE(waitUntil(
        [&] {
            return app.logText().contains(
                QStringLiteral("Sending activity report for trigger: %1 failed").arg(QString::fromStdString(ruleId)));
        },
        kHangBound, appRunning))
        << failureContext();
    // A second window of the ruled application, a second report.
    const auto second = detectedPad(detections, QStringLiteral("300x260+760+200"));
    ASSERT_TRUE(second);
    // The new report has tried the service at once, and failed too.
    EXPECT_TRUE(waitUntil(
        [&] {
            return app.logText().count(QStringLiteral("Sending activity report for trigger: %1 failed")
                                           .arg(QString::fromStdString(ruleId)))
                >= 2;
        },
        kHangBound, appRunning))
        << failureContext();
    const qint64 backAt = QDateTime::currentMSecsSinceEpoch();

    serviceUp();
    ASSERT_TRUE(waitUntil([&] { return reportsOf(ruleId, backAt).size() >= 2; }, 90s, appRunning))
        << "the reports made during the outage did not reach the service: " << reportsOf(ruleId, backAt).size()
        << " of 2" << failureContext();
    // Once the service has taken them, the application forgets them; each has reached the service
    // once, in the order of the detections.
    ASSERT_TRUE(waitUntil([&] { return !keeps(ruleId); }, kHangBound, appRunning)) << keptReports().toStdString();
    expectOncePerWindowAndMinute(reportsOf(ruleId, backAt), detections);
    if (HasFailure()) {
        ADD_FAILURE() << failureContext();
    }
}

TEST_F(ReportDelivery, AReportWaitingWhenTheProcessIsKilledIsSentByTheNextStart)
{
    const std::string ruleId = ruleForThePad(true);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());

    serviceDown();
    std::vector<Detection> detections;
    auto pad = detectedPad(detections);
    ASSERT_TRUE(pad);
    // The report waits on disk, and the process is killed.
    ASSERT_TRUE(waitUntil([&] { return keeps(ruleId); }, kHangBound, appRunning))
        << "the report was not kept" << failureContext();
    ::kill(pid_t(app.pid()), SIGKILL);
    ASSERT_TRUE(app.process().waitForFinished(10'000));
    const qint64 killedAt = QDateTime::currentMSecsSinceEpoch();
    // No new detection at the next start: the pad has gone meanwhile.
    pad->quit();
    ASSERT_TRUE(pad->waitForExit());

    serviceUp();
    launch();
    ASSERT_TRUE(waitUntil([&] { return !reportsOf(ruleId, killedAt).empty(); }, kWindowBound, appRunning))
        << "the kept report never reached the service" << failureContext();
    ASSERT_TRUE(waitUntil([&] { return !keeps(ruleId); }, kHangBound, appRunning)) << keptReports().toStdString();
    expectOncePerWindowAndMinute(reportsOf(ruleId, killedAt), detections);
    if (HasFailure()) {
        ADD_FAILURE() << failureContext();
    }
}

} // namespace
} // namespace qst::test
