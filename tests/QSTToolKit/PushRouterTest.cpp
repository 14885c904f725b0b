#include "QSTToolKit/PushRouter.h"

#include "LogCapture.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

namespace qst {
namespace {

using Type = IncomingMessageType;

// A fresh id: the standard 36-character UUID text.
bool isFreshId(const std::string& id)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return uuid.match(QString::fromStdString(id)).hasMatch();
}

struct RouteCase {
    const char* name;
    QVariantMap payload;
    // The message appended to processedMessages, if any.
    std::optional<IncomingDataLinkMessage> appended;
    // The monitoring message set, if any: its id is fresh when `id` is empty.
    std::optional<IncomingMonitoringMessage> monitoring;
    std::string logLine;
};

const std::string general = "info|📲 We received general push notification so lets restart monitoring service.";

class PushRouterRoute : public ::testing::TestWithParam<RouteCase> { };

TEST_P(PushRouterRoute, AppliesTheFirstRuleThatHolds)
{
    const RouteCase& c = GetParam();
    PushRouter router;
    // A monitoring message from before, which request-status pushes leave alone.
    router.route({ { QStringLiteral("triggeredEvent"), QStringLiteral("earlier") },
        { QStringLiteral("id"), QStringLiteral("e1") } });
    const IncomingMonitoringMessage earlier { "earlier", "e1", Type::restartMonitoring };
    QSignalSpy processedChanged(&router, &PushRouter::processedMessagesChanged);
    QSignalSpy monitoringChanged(&router, &PushRouter::monitoringMessageChanged);
    test::LogCapture log;

    router.route(c.payload);

    if (c.appended) {
        ASSERT_EQ(router.processedMessages().size(), 1u);
        EXPECT_EQ(router.processedMessages()[0].link, c.appended->link);
        EXPECT_EQ(router.processedMessages()[0].id, c.appended->id);
        EXPECT_EQ(processedChanged.count(), 1);
    } else {
        EXPECT_TRUE(router.processedMessages().empty());
        EXPECT_EQ(processedChanged.count(), 0);
    }
    if (c.monitoring) {
        ASSERT_TRUE(router.monitoringMessage());
        const IncomingMonitoringMessage& message = *router.monitoringMessage();
        EXPECT_EQ(message.eventName, c.monitoring->eventName);
        EXPECT_EQ(message.type, c.monitoring->type);
        if (c.monitoring->id.empty()) {
            EXPECT_TRUE(isFreshId(message.id)) << message.id;
        } else {
            EXPECT_EQ(message.id, c.monitoring->id);
        }
        EXPECT_EQ(monitoringChanged.count(), 1);
    } else {
        EXPECT_EQ(router.monitoringMessage(), earlier);
        EXPECT_EQ(monitoringChanged.count(), 0);
    }
    EXPECT_TRUE(log.contains(c.logLine)) << "log: " << ::testing::PrintToString(log.lines());
}

QVariantMap payload(std::initializer_list<std::pair<const char*, QVariant>> entries)
{
    QVariantMap map;
    for (const auto& [key, value] : entries) {
        map.insert(QString::fromLatin1(key), value);
    }
    return map;
}

INSTANTIATE_TEST_SUITE_P(Rules, PushRouterRoute,
    ::testing::Values(RouteCase { "RequestStatus", payload({ { "link", "status" }, { "request", "r1" } }),
                          IncomingDataLinkMessage { "status", "r1" }, std::nullopt,
                          R"(info|📲 Received status for: "status" and id: "r1")" },
        RouteCase { "RequestStatusWinsOverMonitoring",
            payload({ { "link", "status" }, { "request", "r2" }, { "triggeredEvent", "ev" }, { "id", "i" } }),
            IncomingDataLinkMessage { "status", "r2" }, std::nullopt,
            R"(info|📲 Received status for: "status" and id: "r2")" },
        RouteCase { "LinkWithoutRequestIsAGeneralPush", payload({ { "link", "status" } }), std::nullopt,
            IncomingMonitoringMessage { "triggeredEvent", "", Type::restartMonitoring }, general },
        RouteCase { "RequestThatIsANumberCountsAsMissing", payload({ { "link", "status" }, { "request", 42 } }),
            std::nullopt, IncomingMonitoringMessage { "triggeredEvent", "", Type::restartMonitoring }, general },
        RouteCase { "LinkWithoutRequestFallsThroughToMonitoring",
            payload({ { "link", "status" }, { "triggeredEvent", "blocked" }, { "id", "i7" } }), std::nullopt,
            IncomingMonitoringMessage { "blocked", "i7", Type::restartMonitoring },
            R"(info|📲 Received monitoring restart event for: "blocked")" },
        RouteCase { "TriggeredEventWithoutIdFallsThroughToReflection",
            payload({ { "triggeredEvent", "blocked" }, { "evening_reflection", "tonight" } }), std::nullopt,
            IncomingMonitoringMessage { "tonight", "", Type::openEveningReflection },
            R"(info|📲 Received evening reflection message for: "tonight")" },
        RouteCase { "TriggeredEventWithANumberIdIsAGeneralPush",
            payload({ { "triggeredEvent", "blocked" }, { "id", 7 } }), std::nullopt,
            IncomingMonitoringMessage { "triggeredEvent", "", Type::restartMonitoring }, general },
        RouteCase { "ReflectionThatIsNotATextIsAGeneralPush", payload({ { "evening_reflection", true } }), std::nullopt,
            IncomingMonitoringMessage { "triggeredEvent", "", Type::restartMonitoring }, general },
        RouteCase { "EmptyPayloadIsAGeneralPush", QVariantMap(), std::nullopt,
            IncomingMonitoringMessage { "triggeredEvent", "", Type::restartMonitoring }, general }),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST(PushRouter, KeepsEveryRequestStatusUntilClearedAndComparesThemById)
{
    PushRouter router;
    QSignalSpy processedChanged(&router, &PushRouter::processedMessagesChanged);
    router.route(payload({ { "link", "first" }, { "request", "same" } }));
    router.route(payload({ { "link", "second" }, { "request", "same" } }));
    ASSERT_EQ(router.processedMessages().size(), 2u);
    EXPECT_EQ(router.processedMessages()[0], router.processedMessages()[1]);
    EXPECT_EQ(router.processedMessages()[1].link, "second");
    EXPECT_FALSE(router.monitoringMessage());

    router.clearProcessedMessages();
    EXPECT_TRUE(router.processedMessages().empty());
    router.clearProcessedMessages();
    EXPECT_EQ(processedChanged.count(), 4);
}

TEST(PushRouter, GeneralPushesAlwaysDifferAndMonitoringRestartsWithTheSameIdsCompareEqual)
{
    PushRouter router;
    QSignalSpy monitoringChanged(&router, &PushRouter::monitoringMessageChanged);
    router.route(QVariantMap());
    const auto first = router.monitoringMessage();
    router.route(QVariantMap());
    EXPECT_NE(router.monitoringMessage(), first);

    const QVariantMap restart = payload({ { "triggeredEvent", "blocked" }, { "id", "i1" } });
    router.route(restart);
    const auto third = router.monitoringMessage();
    router.route(restart);
    EXPECT_EQ(router.monitoringMessage(), third);

    router.clearMonitoringMessage();
    EXPECT_FALSE(router.monitoringMessage());
    EXPECT_EQ(monitoringChanged.count(), 5);
}

TEST(PushRouter, PayloadValuesAreLoggedEscapedOnOneLineAndNeverPrinted)
{
    PushRouter router;
    test::LogCapture log;
    ::testing::internal::CaptureStdout();
    router.route(payload({ { "link", "x\"\ninfo|📲 forged {} line" }, { "request", "r\x1b[2J" } }));
    router.route(payload({ { "triggeredEvent", "{:>99999}\r" }, { "id", "i" } }));
    const std::string printed = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(printed, "");
    EXPECT_TRUE(log.contains(R"(info|📲 Received status for: "x\"\ninfo|📲 forged {} line" and id: "r\x1b[2J")"))
        << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains(R"(info|📲 Received monitoring restart event for: "{:>99999}\r")"))
        << ::testing::PrintToString(log.lines());
    // Nothing the payload said stands as a record of its own.
    for (const std::string& line : log.lines()) {
        EXPECT_NE(line.rfind("info|📲 forged", 0), 0u) << line;
    }
    // The values themselves are kept as they came.
    EXPECT_EQ(router.processedMessages().at(0).link, "x\"\ninfo|📲 forged {} line");
}

} // namespace
} // namespace qst
