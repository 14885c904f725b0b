// Log-out as a person meets it: through the Safe Wall's wait, with a rule half made in the
// wizard, with the keyring locked, and with activity reports that the service has not taken yet.
// Each ends the session for good: the welcome window when the wait ends (once the kept reports
// have gone), clean pages at the next sign-in, and no launch that resumes it.

#include "PrivateKeyring.h"
#include "ReportScenario.h"

#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace qst::test {
namespace {

using namespace std::chrono_literals;

// AT-SPI's "checked" state, a bit of an element's state set.
constexpr quint64 kStateChecked = quint64(1) << 4;

// The desktop's accessibility bus, as a program on a private session bus looks it up: its
// "org.a11y.Bus" there, switched on, gives the address of the test session's accessibility bus,
// where the scenario reads and drives the application as usual. Answers on the thread that made
// it, which runs its event loop while the scenario waits.
class AccessibilityBusOnPrivateBus final : public QDBusVirtualObject {
public:
    explicit AccessibilityBusOnPrivateBus(const PrivateSessionBus& bus) : bus_(bus.connection()) { }
    ~AccessibilityBusOnPrivateBus() override
    {
        if (registered_) {
            bus_.unregisterService(kService);
            bus_.unregisterObject(kPath);
        }
    }

    // Empty when it answers on the private bus, else why not.
    QString start()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetAddress"));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return QStringLiteral("the test session has no accessibility bus");
        }
        address_ = reply.arguments().constFirst().toString();
        registered_ = bus_.registerVirtualObject(kPath, this) && bus_.registerService(kService);
        return registered_ ? QString() : QStringLiteral("could not take org.a11y.Bus on the private bus");
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QDBusConnection bus(connection);
        if (message.member() == QStringLiteral("GetAddress")) {
            bus.send(message.createReply(address_));
            return true;
        }
        if (message.interface() != QStringLiteral("org.freedesktop.DBus.Properties")) {
            return false;
        }
        // IsEnabled and ScreenReaderEnabled: on.
        if (message.member() == QStringLiteral("Get")) {
            bus.send(message.createReply(QVariant::fromValue(QDBusVariant(true))));
        } else if (message.member() == QStringLiteral("GetAll")) {
            bus.send(message.createReply(QVariantMap {
                { QStringLiteral("IsEnabled"), true }, { QStringLiteral("ScreenReaderEnabled"), true } }));
        } else {
            bus.send(message.createReply());
        }
        return true;
    }

private:
    inline static const QString kService = QStringLiteral("org.a11y.Bus");
    inline static const QString kPath = QStringLiteral("/org/a11y/bus");
    QDBusConnection bus_;
    QString address_;
    bool registered_ = false;
};

using LogOutScenario = Scenario;

TEST_F(LogOutScenario, ALogOutThroughTheWaitSignsOutWhenTheWaitEnds)
{
    setSafeWall("timePassed", 1);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    askToLogOut();
    QElapsedTimer beforeStart;
    beforeStart.start();
    press(kButton, QStringLiteral("Start Countdown"));
    QElapsedTimer afterStart;
    afterStart.start();
    // Left to run in the background.
    press(kButton, QStringLiteral("Continue in background"));

    ASSERT_TRUE(waitUntil([&] { return windowShown(kWelcomeTitle); }, 120s, appRunning)) << failureContext();
    const qint64 sinceWaitEnded = afterStart.elapsed() - 60'000;
    RecordProperty("msFromWaitEndToWelcome", static_cast<int>(sinceWaitEnded));
    EXPECT_GE(beforeStart.elapsed(), 60'000) << "signed out before the wait had passed";
    // When the wait ends, not at the next poll of the decisions a minute later: the bound tells the
    // two roads apart on a loaded machine, it measures no speed.
    EXPECT_LE(sinceWaitEnded, 30'000) << "the welcome window came " << sinceWaitEnded << " ms after the wait ended"
                                      << failureContext();
    EXPECT_FALSE(windowShown(kMainTitle));
    EXPECT_EQ(requestsTo("POST", "/requests/logOutFromApp").size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return !keychain.getAccessToken().has_value(); }, kHangBound)) << "the token stayed";
}

TEST_F(LogOutScenario, ARuleHalfMadeBeforeALogOutIsGoneAtTheNextSignIn)
{
    const QString keywordField = QStringLiteral("Keywords");
    setSafeWall("partnerApprove", 0);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    // A keyword rule begun and left on its keywords page.
    openTheRuleWizard(QStringLiteral("Keywords"));
    ASSERT_TRUE(driver->waitFor(QStringLiteral("text"), keywordField).has_value()) << failureContext();
    ASSERT_NO_FATAL_FAILURE(logOutThroughThePartner());

    // Signed in again in the same run: the tab starts at its main page, with nothing picked.
    press(kButton, QStringLiteral("Sign in"));
    signInThroughTheForm(QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data()));
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
    press(kTab, QStringLiteral("Block & Monitor"));
    ASSERT_TRUE(driver->waitFor(kTab, QStringLiteral("Custom")).has_value()) << failureContext();
    EXPECT_FALSE(driver->find(QStringLiteral("text"), keywordField).has_value())
        << "the last session's wizard is still open" << failureContext();
    press(kTab, QStringLiteral("Custom"));
    press(kButton, QStringLiteral("Add rule"));
    std::optional<AtSpiUiDriver::Element> keywords;
    waitUntil([&] { return (keywords = driver->find(kRadio, QStringLiteral("Keywords"))).has_value(); }, kHangBound);
    ASSERT_TRUE(keywords) << failureContext();
    EXPECT_EQ(keywords->states & kStateChecked, 0u) << "the last session's choice is still picked";
}

// Two installations of the account on one desktop: the first data folder and another, each signed
// in with a session of its own. The first asks for the log-out through its Safe Wall (the partner)
// and is restarted before the partner approves: the log-out it asked for is carried out at its next
// start all the same. The other, whose decision poll finds the approved log-out that it did not ask
// for, stays signed in and goes on protecting.
TEST_F(LogOutScenario, ALogOutIsCarriedOutOnlyByTheInstallationThatAskedForIt)
{
    ruleForThePad();
    setSafeWall("partnerApprove", 0);
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    dev::LoopbackService::Request signIn;
    signIn.method = "POST";
    signIn.path = "/user/sign-in";
    signIn.headers.emplace("content-type", "application/json");
    signIn.body = Json {
        { "email", std::string(dev::DevServiceOptions::kDefaultEmail) },
        { "password", std::string(dev::DevServiceOptions::kDefaultPassword) }, { "isGoogle", false },
        { "platform", Json { { "name", "linux" } } }
    }.dump();
    const auto signedIn = model.handle(signIn);
    ASSERT_EQ(signedIn.status, 201) << signedIn.body;
    const std::string othersSession = Json::parse(signedIn.body).at("token").at("_id").get<std::string>();
    QuellstayProcess other { QStringLiteral(QST_APP_BINARY) };
    ASSERT_TRUE(other.keychain().saveAccessToken(othersSession));
    // The ruled pad is installed for it too.
    {
        const QString folder = other.dataHome() + QStringLiteral("/applications");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(app.dataHome() + QStringLiteral("/applications/qst-e2e-pad.desktop"),
            folder + QStringLiteral("/qst-e2e-pad.desktop")));
    }
    ASSERT_TRUE(other.start(baseUrl()));
    const auto otherRunning = [&other] { return other.isRunning(); };
    ASSERT_TRUE(
        waitUntil([&] { return other.windowTitled(probe, kMainTitle).has_value(); }, kWindowBound, otherRunning))
        << other.logText().toStdString();

    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    askToLogOut();
    askThePartner(QStringLiteral("Taking a break"));
    ASSERT_TRUE(
        waitUntil([&] { return requestsTo("POST", "/requests/logOutFromApp").size() == 1; }, kHangBound, appRunning))
        << failureContext();
    ASSERT_TRUE(app.terminate(60'000 + QuellstayProcess::kLeakCheckAllowanceMs)) << failureContext();
    decideTheOnlyWaitingRequest(true);

    // Approved while it was closed: the next start carries it out.
    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kWelcomeTitle); }, kWindowBound, appRunning))
        << "the log-out asked for before the restart was not carried out" << failureContext();
    EXPECT_TRUE(waitUntil([&] { return !keychain.getAccessToken().has_value(); }, kHangBound)) << "the token stayed";

    // The other installation's poll (once a minute) finds the approved log-out: not its own.
    ASSERT_TRUE(waitUntil(
        [&] {
            return other.logText().contains(QStringLiteral("another installation of the account asked for"))
                || other.windowTitled(probe, kWelcomeTitle).has_value();
        },
        std::chrono::seconds(60) + kWindowBound, otherRunning))
        << "the other installation never looked for the decision" << other.logText().toStdString();
    EXPECT_FALSE(other.windowTitled(probe, kWelcomeTitle).has_value())
        << "the other installation was signed out" << other.logText().toStdString();
    EXPECT_TRUE(other.windowTitled(probe, kMainTitle).has_value()) << other.logText().toStdString();
    EXPECT_EQ(other.keychain().getAccessToken(), std::optional<std::string>(othersSession)) << "its session ended";
    // And it goes on protecting: a ruled window gets its shield.
    const auto pad = X11TestClient::testWindow({ QStringLiteral("--class"), QStringLiteral("qstE2ePad,QstE2ePad"),
                                                   QStringLiteral("--geometry"), QStringLiteral("520x420+180+140") },
        probe);
    ASSERT_TRUE(pad) << "the test window did not come up";
    ASSERT_TRUE(waitUntil([&] { return probe.activeWindow() == pad->window(); }, kHangBound));
    const QRect frame = *probe.outerFrame(pad->window());
    EXPECT_TRUE(waitUntil([&] { return other.windowCovering(probe, frame).has_value(); }, kHangBound, otherRunning))
        << "the other installation stopped protecting" << other.logText().toStdString();
    EXPECT_TRUE(other.terminate(60'000 + QuellstayProcess::kLeakCheckAllowanceMs));
}

// The application on a keyring of its own (a session bus of its own, whose accessibility bus is
// the test session's), locked while the person logs out.
TEST_F(LogOutScenario, ALogOutWhileTheKeyringIsLockedIsNotUndoneByTheNextLaunch)
{
    PrivateSessionBus bus;
    ASSERT_EQ(bus.start().toStdString(), "");
    PrivateKeyringDaemon daemon(bus);
    ASSERT_EQ(daemon.start().toStdString(), "");
    DismissingPrompter prompter(bus);
    ASSERT_TRUE(prompter.start());
    AccessibilityBusOnPrivateBus accessibility(bus);
    ASSERT_EQ(accessibility.start().toStdString(), "");
    const QDBusConnection connection = bus.connection();
    const QString collection = daemon.defaultCollection();
    const QMap<QString, QString> tokenItem {
        { QStringLiteral("xdg:schema"), QString::fromUtf8(SecretServiceItemStore::kSchemaName) },
        { QStringLiteral("service"), QString::fromUtf8(SecretServiceItemStore::kDefaultService) },
        { QStringLiteral("account"), QStringLiteral("accessToken") },
    };

    setSafeWall("partnerApprove", 0);
    ASSERT_TRUE(keyring::storeItem(collection, tokenItem, QByteArray::fromStdString(token), connection));
    app.setEnvironmentValue(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());

    // The desktop locks the keyring (a screen lock); the person logs out meanwhile.
    ASSERT_TRUE(daemon.lock(collection));
    ASSERT_NO_FATAL_FAILURE(logOutThroughThePartner());
    ASSERT_TRUE(app.terminate().has_value());

    // Unlocked later; the next launch resumes nothing, and sends nothing with the old token.
    ASSERT_TRUE(daemon.unlock(collection));
    server->clearRequests();
    launch();
    ASSERT_TRUE(
        waitUntil([&] { return windowShown(kWelcomeTitle) || windowShown(kMainTitle); }, kWindowBound, appRunning))
        << failureContext();
    EXPECT_TRUE(windowShown(kWelcomeTitle)) << failureContext();
    EXPECT_FALSE(windowShown(kMainTitle)) << "the session logged out of was resumed";
    // Whatever it would do with the old session, it has had the time to.
    waitUntil([] { return false; }, 3s);
    for (const auto& request : server->requests()) {
        EXPECT_NE(request.header("authorization").value_or(std::string()), "Bearer " + token)
            << request.method << " " << request.path << " went with the old token";
    }
    EXPECT_TRUE(waitUntil([&] { return keyring::secretsOf(tokenItem, connection).isEmpty(); }, kHangBound))
        << "the token stayed in the keyring";
}

// Reports that the service has not taken when the wait ends: the log-out sends them first, with
// the session that made them, and waits while the service answers 503, saying so on the main window
// and in the log; once the reports endpoint answers, each goes once, and only then the log-out's
// request. Nothing is dropped.
class LogOutWithKeptReports : public ReportScenario {
protected:
    // Signed in with a one-minute wait, three windows of a ruled application open: three reports,
    // kept while the reports endpoint answers 503.
    void keepThreeReports(std::string& ruleId, std::vector<std::unique_ptr<X11TestClient>>& pads)
    {
        ruleId = ruleForThePad(true);
        setSafeWall("timePassed", 1);
        ASSERT_NO_FATAL_FAILURE(launchSignedIn());
        serveReportsWhileUp(ruleId);
        for (const QString& geometry : { QStringLiteral("520x420+180+140"), QStringLiteral("300x260+760+200"),
                 QStringLiteral("260x240+60+520") }) {
            pads.push_back(shieldedPad(geometry));
            ASSERT_TRUE(pads.back()) << failureContext();
        }
        // They go one after another: the first is refused with 503, the others wait behind it.
        ASSERT_TRUE(
            waitUntil([&] { return app.logText().contains(QStringLiteral("3 activity reports wait for the service")); },
                kHangBound, appRunning))
            << "the three reports were not kept" << failureContext();
    }

    // The reports endpoint answers 503 while `reportsDown`; the rest of the service answers.
    void serveReportsWhileUp(const std::string& ruleId)
    {
        server->setHandler([this, ruleId](const dev::LoopbackService::Request& request) {
            if (request.path.rfind("/v1/trigger-statistics/", 0) != 0) {
                return model.handle(request);
            }
            const bool down = reportsDown;
            const Json body = Json::parse(request.body, nullptr, false);
            if (body.is_object() && body.contains("models")) {
                const std::lock_guard lock(mutex);
                for (const Json& report : body.at("models")) {
                    if (report.value("resourceId", std::string()) == ruleId) {
                        const auto date = report.value("date", std::int64_t { 0 });
                        (down ? tried : delivered).push_back(date);
                    }
                }
            }
            if (down) {
                return dev::LoopbackService::Response {
                    503,
                    R"({"statusCode":503,"message":"Service Unavailable","method":"POST","timestamp":"2026-12-15T10:00:00.000Z"})"
                };
            }
            return model.handle(request);
        });
    }

    std::vector<std::int64_t> reportsDelivered()
    {
        const std::lock_guard lock(mutex);
        return delivered;
    }

    // Whether a showing element's name starts with `start`.
    bool shows(const QString& start)
    {
        for (const auto& element : driver->elements()) {
            if (element.showing() && element.name.startsWith(start)) {
                return true;
            }
        }
        return false;
    }

    // The names of the showing elements inside the showing dialog (the Safe Wall's sheet).
    QStringList inTheDialog()
    {
        QStringList names;
        std::optional<int> dialogDepth;
        for (const auto& element : driver->elements()) {
            if (dialogDepth && element.depth <= *dialogDepth) {
                dialogDepth.reset();
            }
            if (dialogDepth && element.showing()) {
                names.append(element.name);
            } else if (!dialogDepth && element.role == QLatin1String("dialog") && element.showing()) {
                dialogDepth = element.depth;
            }
        }
        return names;
    }

    std::atomic<bool> reportsDown { true };
    std::mutex mutex;
    std::vector<std::int64_t> tried;
    std::vector<std::int64_t> delivered;
};

TEST_F(LogOutWithKeptReports, TheWaitsLogOutDeliversTheKeptReportsFirstAndSaysItWaitsForThem)
{
    std::string ruleId;
    std::vector<std::unique_ptr<X11TestClient>> pads;
    ASSERT_NO_FATAL_FAILURE(keepThreeReports(ruleId, pads));

    askToLogOut();
    press(kButton, QStringLiteral("Start Countdown"));
    press(kButton, QStringLiteral("Continue in background"));

    // The wait ends: the log-out waits for the reports, and says so.
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Logging out: ")); }, 120s, appRunning))
        << "the main window does not say that the log-out waits for the reports" << failureContext();
    // Three, or more when the engine reported the open windows again meanwhile.
    const QRegularExpression said(QStringLiteral(
        "^Logging out: ([3-9]|[1-9][0-9]+) activity reports wait to reach Quellstay’s service\\. You’re logged out as "
        "soon as they have\\.$"));
    const auto elements = driver->elements();
    EXPECT_TRUE(std::any_of(elements.begin(), elements.end(), [&](const auto& element) {
        return element.showing() && said.match(element.name).hasMatch();
    })) << failureContext();
    EXPECT_TRUE(app.logText().contains(QStringLiteral("The log-out waits until")));
    EXPECT_TRUE(requestsTo("POST", "/requests/logOutFromApp").empty()) << "the log-out went before the reports";
    EXPECT_TRUE(windowShown(kMainTitle));
    EXPECT_TRUE(keeps(ruleId));

    // The reports endpoint answers again: the reports go, then the log-out.
    reportsDown = false;
    ASSERT_TRUE(waitUntil([&] { return windowShown(kWelcomeTitle); }, kWindowBound, appRunning)) << failureContext();
    EXPECT_FALSE(app.logText().contains(QStringLiteral("dropped without reaching the service"))) << failureContext();
    std::vector<std::int64_t> arrived = reportsDelivered();
    std::sort(arrived.begin(), arrived.end());
    EXPECT_EQ(std::adjacent_find(arrived.begin(), arrived.end()), arrived.end()) << "a report went twice";
    {
        const std::lock_guard lock(mutex);
        for (const std::int64_t date : tried) {
            EXPECT_TRUE(std::binary_search(arrived.begin(), arrived.end(), date))
                << "the report of " << date << " never arrived" << failureContext();
        }
    }
    EXPECT_GE(arrived.size(), 3u) << "each kept report, once" << failureContext();
    EXPECT_EQ(requestsTo("POST", "/requests/logOutFromApp").size(), 1u);
    // In that order, and with the session that made them.
    const auto sent = server->requests();
    std::size_t lastReport = 0;
    std::size_t logOut = 0;
    for (std::size_t index = 0; index < sent.size(); ++index) {
        if (sent[index].path == "/v1/trigger-statistics/OpenApps" && sent[index].method == "POST") {
            lastReport = index;
            EXPECT_EQ(sent[index].header("authorization").value_or(std::string()), "Bearer " + token);
        } else if (sent[index].path == "/requests/logOutFromApp") {
            logOut = index;
        }
    }
    EXPECT_LT(lastReport, logOut) << "the log-out's request went before the last report";
    EXPECT_TRUE(waitUntil([&] { return !keychain.getAccessToken().has_value(); }, kHangBound)) << "the token stayed";
}

// The countdown left open to its end: the sheet, which covers the main window's notice, says
// itself what the log-out waits for, and never that its wait has not passed.
TEST_F(LogOutWithKeptReports, TheCountdownLeftOpenSaysAtItsEndThatTheLogOutWaitsForTheReports)
{
    std::string ruleId;
    std::vector<std::unique_ptr<X11TestClient>> pads;
    ASSERT_NO_FATAL_FAILURE(keepThreeReports(ruleId, pads));

    askToLogOut();
    press(kButton, QStringLiteral("Start Countdown"));
    const QRegularExpression said(QStringLiteral(
        "^Logging out: ([3-9]|[1-9][0-9]+) activity reports wait to reach Quellstay’s service\\. You’re logged out as "
        "soon as they have\\.$"));
    const QString notPassed = QStringLiteral("The wait has not passed yet.");
    bool toldNotPassed = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QStringList names = inTheDialog();
            toldNotPassed = toldNotPassed || names.contains(notPassed) || shows(notPassed);
            return std::any_of(
                names.begin(), names.end(), [&](const QString& name) { return said.match(name).hasMatch(); });
        },
        120s, appRunning))
        << "the sheet does not say what the log-out waits for: "
        << inTheDialog().join(QStringLiteral(" | ")).toStdString() << failureContext();
    EXPECT_FALSE(toldNotPassed) << "the sheet said that its wait has not passed";
    EXPECT_TRUE(requestsTo("POST", "/requests/logOutFromApp").empty()) << "the log-out went before the reports";

    reportsDown = false;
    ASSERT_TRUE(waitUntil([&] { return windowShown(kWelcomeTitle); }, kWindowBound, appRunning)) << failureContext();
    EXPECT_EQ(requestsTo("POST", "/requests/logOutFromApp").size(), 1u);
    EXPECT_FALSE(app.logText().contains(QStringLiteral("dropped without reaching the service"))) << failureContext();
}

} // namespace
} // namespace qst::test
