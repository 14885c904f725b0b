// A session that the service refuses (401), as a person meets it: the service turns down the
// protection configuration at start, revokes the whole session while the application runs, or has
// revoked it while the application was closed. Whichever request meets the refusal first, the
// application says so at once, sends nothing more with that session by itself, signs nobody out,
// and what protects goes on protecting. "Sign in again" comes to the front, offers the refused
// account and takes no other (as the service names it); signed in again as it, the reports kept
// meanwhile reach the service, and a Safe Wall wait that passed meanwhile, held, sends its change
// once. A token removed from the keyring is a refused session too.

#include "FirstRequestHeld.h"
#include "ReportScenario.h"

#include "QSTNetwork/NetworkClient.h"
#include "QSTNetwork/URLError.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <string_view>

namespace qst::test {
namespace {

using namespace std::chrono_literals;

const QString kProtectedTitle = QStringLiteral("You’re protected!");
const std::string kConfigs = "/trigger-blocker/configs";
const std::string kReports = "/v1/trigger-statistics/OpenApps";

class RefusedSession : public ReportScenario {
protected:
    // From now on the service refuses the session stored now (the token that the scenario's
    // sign-in made) on the paths that `refused` accepts, answering `configuration` (when given) to
    // its requests for the configuration; a new sign-in gets a session it takes.
    void refuseTheStoredSession(std::function<bool(const dev::LoopbackService::Request&)> refused,
        std::optional<dev::LoopbackService::Response> configuration = std::nullopt)
    {
        const std::string bearer = "Bearer " + token;
        server->setHandler([this, bearer, refused, configuration](const dev::LoopbackService::Request& request) {
            if (request.header("authorization") != bearer) {
                return model.handle(request);
            }
            {
                const std::lock_guard lock(mutex);
                if (!firstWithTheToken) {
                    firstWithTheToken = QDateTime::currentMSecsSinceEpoch();
                }
            }
            if (configuration && request.path == kConfigs) {
                return *configuration;
            }
            if (refused(request)) {
                // As the service answers a session it does not know.
                dev::LoopbackService::Request unknown = request;
                unknown.headers.erase("authorization");
                return model.handle(unknown);
            }
            return model.handle(request);
        });
    }

    // From now on the service fails every report (503), and answers the rest as it does.
    void failTheReports()
    {
        server->setHandler([this](const dev::LoopbackService::Request& request) {
            if (request.path == kReports) {
                return dev::LoopbackService::Response {
                    503,
                    R"({"statusCode":503,"message":"Service unavailable","method":"POST","timestamp":"2026-12-14T10:00:00.000Z"})"
                };
            }
            return model.handle(request);
        });
    }

    // The data folder, signed in and keeping its protection, starts again while the service fails
    // every refresh of the user (503) for as long as `down` holds: the window opens from the kept
    // protection, and the session waits for its account to be named.
    void startAgainWhileTheUserRefreshFails(const std::shared_ptr<std::atomic<bool>>& down)
    {
        ASSERT_NO_FATAL_FAILURE(launchSignedIn());
        ASSERT_TRUE(app.terminate(60'000 + QuellstayProcess::kLeakCheckAllowanceMs)) << failureContext();
        server->setHandler([this, down](const dev::LoopbackService::Request& request) {
            if (request.path == "/user/info" && down->load()) {
                return dev::LoopbackService::Response { 503, "Service Unavailable" };
            }
            return model.handle(request);
        });
        server->clearRequests();
        shortenTheDeadline();
        launch();
        ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
        // The refresh is tried again (after 2 s, then 4 s, 8 s ...) while what the person does waits.
        ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", "/user/info").size() >= 3; }, kWindowBound, appRunning))
            << "the refresh of the user was not tried again" << failureContext();
    }

    // The client's deadline (the application's setting) in the tests that wait on it: short, so
    // that none waits the real minute. From the next start on.
    static constexpr std::chrono::seconds kShortDeadline { 10 };
    void shortenTheDeadline()
    {
        app.setEnvironmentValue(QString::fromLatin1(NetworkClient::kAnswerDeadlineVariable.data()),
            QString::number(std::chrono::milliseconds(kShortDeadline).count()));
    }

    // Presses the button `pressed` and waits until the control `busy` says (in its states on the
    // accessibility bus, read alone, so that each look is short) that it is busy and then that it is
    // not, or has gone with its page: how long after the press; none when neither came within the
    // bound.
    std::optional<std::chrono::milliseconds> busyAfterPressing(const QString& pressed, const QString& busy)
    {
        const auto control = driver->waitFor(kButton, busy);
        if (!control) {
            ADD_FAILURE() << "no button \"" << busy.toStdString() << "\"" << failureContext();
            return std::nullopt;
        }
        const auto busyNow = [&] {
            const auto states = driver->statesOf(*control);
            return states && atspi::hasState(*states, atspi::stateBusy);
        };
        press(kButton, pressed);
        const auto at = std::chrono::steady_clock::now();
        if (!waitUntil(busyNow, kHangBound, appRunning)) {
            ADD_FAILURE() << "\"" << busy.toStdString() << "\" did not say that it is busy" << failureContext();
            return std::nullopt;
        }
        if (!waitUntil([&] { return !busyNow(); }, kHangBound, appRunning)) {
            ADD_FAILURE() << "\"" << busy.toStdString() << "\" stayed busy" << failureContext();
            return std::nullopt;
        }
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - at);
        std::cout << "busy for " << took.count() << " ms after the press" << std::endl;
        return took;
    }

    // The service answers again once `down` ends: the account is named and the stores refreshed.
    void serviceAnswersAgain(std::atomic<bool>& down)
    {
        const std::size_t refreshed = requestsTo("GET", "/intervention").size();
        down.store(false);
        ASSERT_TRUE(
            waitUntil([&] { return requestsTo("GET", "/intervention").size() > refreshed; }, kWindowBound, appRunning))
            << "the stores were not refreshed once the service answered" << failureContext();
    }

    // The requests that carried the stored session's token.
    std::vector<dev::LoopbackService::Request> withTheStoredToken() const
    {
        std::vector<dev::LoopbackService::Request> found;
        for (const auto& request : server->requests()) {
            if (request.header("authorization") == "Bearer " + token) {
                found.push_back(request);
            }
        }
        return found;
    }

    bool showsHeading(const QString& title) { return driver->find(QStringLiteral("heading"), title).has_value(); }

    bool shows(const QString& start)
    {
        for (const auto& element : driver->elements()) {
            if (element.showing() && element.name.startsWith(start)) {
                return true;
            }
        }
        return false;
    }

    // Clicks the showing control of the window titled `window` with the pointer, as a person does
    // (xdotool, through the X server's test extension): the window system sees the input, unlike
    // an accessibility action. The control's place comes from the accessibility bus, relative to
    // its window's, and is scaled to the window's size on the X server.
    void click(const QString& role, const QString& name, const QString& window)
    {
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            << "xdotool is not installed (scripts/install-deps)";
        const auto element = driver->waitFor(role, name, kHangBound, window);
        ASSERT_TRUE(element) << "no " << role.toStdString() << " \"" << name.toStdString() << "\"" << failureContext();
        const auto at = onScreen(*element, window);
        ASSERT_TRUE(at) << "no place on the screen for \"" << name.toStdString() << "\"";
        ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(at->x()), QString::number(at->y()),
            QStringLiteral("click"), QStringLiteral("1") }));
    }

    // Whether the server draws the window titled `above` over the one titled `below`.
    bool drawnAbove(const QString& above, const QString& below)
    {
        const auto top = app.windowTitled(probe, above);
        const auto bottom = app.windowTitled(probe, below);
        return top && bottom && probe.isDrawnAbove(*top, *bottom);
    }

    // The dates of the reports of `ruleId` that reached the service with a session other than the
    // stored one.
    std::vector<std::int64_t> reportsSentWithANewSession(const std::string& ruleId) const
    {
        std::vector<std::int64_t> dates;
        for (const auto& request : requestsTo("POST", kReports)) {
            const auto bearer = request.header("authorization");
            if (!bearer || *bearer == "Bearer " + token) {
                continue;
            }
            const Json body = Json::parse(request.body, nullptr, false);
            if (body.is_object() && body.contains("models")) {
                for (const Json& report : body.at("models")) {
                    if (report.value("resourceId", std::string()) == ruleId) {
                        dates.push_back(report.value("date", std::int64_t { 0 }));
                    }
                }
            }
        }
        return dates;
    }

    // Another account of the service, made on another device, that has finished onboarding there.
    void makeAnotherAccount()
    {
        const Json other { { "email", kOtherEmail }, { "password", kOtherPassword }, { "firstName", "Someone" },
            { "lastName", "Else" }, { "timeZone", "Europe/Berlin" }, { "isGoogle", false },
            { "device",
                Json { { "deviceId", "0b7e6a52-3c1d-4e8f-9a2b-5c6d7e8f9a0b" },
                    { "platform", Json { { "name", "linux" } } } } } };
        dev::LoopbackService::Request signUp;
        signUp.method = "POST";
        signUp.path = "/user/sing-up";
        signUp.headers.emplace("content-type", "application/json");
        signUp.body = other.dump();
        const auto answer = model.handle(signUp);
        ASSERT_EQ(answer.status, 201) << answer.body;
        dev::LoopbackService::Request onboarded;
        onboarded.method = "PATCH";
        onboarded.path = "/user/";
        onboarded.headers.emplace("content-type", "application/json");
        onboarded.headers.emplace(
            "authorization", "Bearer " + Json::parse(answer.body).at("token").at("_id").get<std::string>());
        onboarded.body = Json { { "isOnBoardingDone", "OnboardingProgress.home" } }.dump();
        const auto finished = model.handle(onboarded);
        ASSERT_EQ(finished.status, 200) << finished.body;
    }

    // Signs in on the sign-in window as the other account, and waits for the alert that says how
    // to go on.
    void signInAsTheOtherAccount()
    {
        ASSERT_NO_FATAL_FAILURE(
            signInThroughTheForm(QString::fromLatin1(kOtherPassword), QString::fromLatin1(kOtherEmail)));
        ASSERT_TRUE(waitUntil(
            [&] { return shows(QStringLiteral("Quellstay still holds the protection")); }, kHangBound, appRunning))
            << failureContext();
        EXPECT_EQ(requestsTo("POST", "/user/sign-in").size(), 1u) << "the service names the account";
    }

    // Signs in as the other account from `other`, a start of the application with a data folder of
    // its own, through its welcome and sign-in windows up to its main window, and quits it; the
    // session it kept in the keyring.
    void signInFromTheOtherFolder(QuellstayProcess& other, std::string& session)
    {
        const auto running = [&other] { return other.isRunning(); };
        other.setEnvironmentValue(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        ASSERT_TRUE(other.start(baseUrl()));
        driver = std::make_unique<AtSpiUiDriver>(other.pid());
        ASSERT_TRUE(
            waitUntil([&] { return other.windowTitled(probe, kWelcomeTitle).has_value(); }, kWindowBound, running))
            << "the other data folder holds a session of its own" << other.logText().toStdString();
        press(kButton, QStringLiteral("Sign in"));
        const auto email = driver->waitFor(QStringLiteral("text"), QStringLiteral("Email"));
        ASSERT_TRUE(email) << other.logText().toStdString();
        EXPECT_EQ(driver->text(*email).toStdString(), "") << "the other data folder names an account";
        ASSERT_NO_FATAL_FAILURE(
            signInThroughTheForm(QString::fromLatin1(kOtherPassword), QString::fromLatin1(kOtherEmail)));
        ASSERT_TRUE(waitUntil([&] { return other.windowTitled(probe, kMainTitle).has_value(); }, kWindowBound, running))
            << other.logText().toStdString();
        const std::optional<std::string> kept = other.keychain().getAccessToken();
        ASSERT_TRUE(kept && *kept != token) << "the other data folder kept no session of its own";
        session = *kept;
        ASSERT_TRUE(other.terminate(60'000 + QuellstayProcess::kLeakCheckAllowanceMs));
        driver.reset();
    }

    static constexpr const char* kOtherEmail = "someone.else@quellstay.test";
    static constexpr const char* kOtherPassword = "another-password";

    std::mutex mutex;
    std::optional<qint64> firstWithTheToken;
};

// At Qt's scale 1 and 1.5.
class RefusedSessionAtScale : public RefusedSession, public ::testing::WithParamInterface<const char*> { };

TEST_P(RefusedSessionAtScale, AConfigurationRefusedAtStartIsSaidAndASignInAgainBringsProtection)
{
    app.setEnvironmentValue(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(GetParam()));
    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    ruleForThePad();
    ASSERT_FALSE(token.empty());
    // The service answers the user's refresh, then refuses the session everything (it was ended
    // elsewhere in between): any request of the session that it took would end the refusal.
    refuseTheStoredSession([](const dev::LoopbackService::Request& request) { return request.path != "/user/info"; });

    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kRefusedTitle); }, kWindowBound, appRunning))
        << "the home tab does not say that the service refused the sign-in" << failureContext();
    EXPECT_FALSE(shows(QStringLiteral("Protection starts as soon as"))) << "the tab still waits for a service that has "
                                                                           "answered";
    ASSERT_TRUE(driver->find(kButton, QStringLiteral("Sign in again")).has_value()) << failureContext();
    EXPECT_EQ(keychain.getAccessToken(), std::optional<std::string>(token)) << "nobody signed out";
    EXPECT_TRUE(windowShown(kMainTitle));

    // The person signs in again: the form comes to the front with the account's address, the new
    // session is taken, and protection starts.
    ASSERT_NO_FATAL_FAILURE(click(kButton, QStringLiteral("Sign in again"), kMainTitle));
    ASSERT_TRUE(waitUntil([&] { return windowShown(kSignInTitle); }, kWindowBound, appRunning)) << failureContext();
    EXPECT_TRUE(waitUntil([&] { return drawnAbove(kSignInTitle, kMainTitle); }, kHangBound, appRunning))
        << "the sign-in window opened behind the main window";
    const auto email = driver->waitFor(QStringLiteral("text"), QStringLiteral("Email"));
    ASSERT_TRUE(email) << failureContext();
    EXPECT_EQ(driver->text(*email).toStdString(), dev::DevServiceOptions::kDefaultEmail);
    EXPECT_TRUE(drawnAbove(kSignInTitle, kMainTitle)) << "the sign-in window went behind the main window";
    signInThroughTheForm(QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data()));
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kProtectedTitle); }, kWindowBound, appRunning)) << failureContext();
    EXPECT_FALSE(showsHeading(kRefusedTitle));
    const auto pad = shieldedPad(QStringLiteral("520x420+180+140"), 60s);
    EXPECT_TRUE(pad) << "no protection after the new sign-in";
}

INSTANTIATE_TEST_SUITE_P(Scale, RefusedSessionAtScale, ::testing::Values("1", "1.5"),
    [](const auto& info) { return std::string(info.param[0] == '1' && info.param[1] == 0 ? "One" : "OneAndAHalf"); });

// Every request with the session is refused while the configuration answers an error of its own.
// The first refusal (a report of the engine) is said on the home tab before anything else asks the
// service; then nothing goes with the session by itself for a minute (the decisions' poll, the
// reports' retries, the configuration's retries), while what protects goes on and the reports wait.
// A refresh that the person asks for tries the configuration once.
TEST_F(RefusedSession, ASessionRevokedWhileRunningIsSaidAtTheFirstRefusalAndNothingIsSentWithItByItself)
{
    const std::string ruleId = ruleForThePad(true);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kProtectedTitle); }, kWindowBound, appRunning)) << failureContext();

    refuseTheStoredSession([](const dev::LoopbackService::Request&) { return true; },
        dev::LoopbackService::Response { 500,
            R"({"statusCode":500,"message":"Internal server error","method":"GET","timestamp":"2026-12-14T10:00:00.000Z"})" });
    server->clearRequests();
    // The ruled application opens: it is shielded, and its report meets the refusal.
    const auto pad = shieldedPad();
    ASSERT_TRUE(pad) << "no protection once the session was revoked";
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kRefusedTitle); }, kWindowBound, appRunning))
        << "the home tab does not say that the service refused the sign-in" << failureContext();
    const qint64 saidAt = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(driver->find(kButton, QStringLiteral("Sign in again")).has_value()) << failureContext();
    // What told it was the report: no poll and no fetch of the configuration came before.
    for (const auto& request : withTheStoredToken()) {
        EXPECT_EQ(request.path, kReports) << "the refusal waited for " << request.method << " " << request.path;
    }
    {
        const std::lock_guard lock(mutex);
        ASSERT_TRUE(firstWithTheToken);
        std::cout << "said " << (saidAt - *firstWithTheToken) << " ms after the first refused request" << std::endl;
    }

    // A minute, and more than one tick of the decisions' poll: nothing goes with the session.
    const std::size_t sent = withTheStoredToken().size();
    EXPECT_FALSE(waitUntil([&] { return withTheStoredToken().size() > sent; }, 65s, appRunning))
        << "sent with the refused session by itself: " << withTheStoredToken().back().method << " "
        << withTheStoredToken().back().path << failureContext();
    EXPECT_TRUE(showsHeading(kRefusedTitle));
    EXPECT_TRUE(keeps(ruleId)) << "the report was not kept";
    EXPECT_EQ(keychain.getAccessToken(), std::optional<std::string>(token)) << "nobody signed out";
    const auto second = shieldedPad(QStringLiteral("300x260+760+200"));
    EXPECT_TRUE(second) << "protection stopped when the service refused the session";

    // The header's refresh tries the configuration once; the banner says why it failed.
    server->clearRequests();
    press(kButton, QStringLiteral("Refresh"));
    ASSERT_TRUE(waitUntil(
        [&] {
            return shows(QStringLiteral(
                "Your protection settings weren’t refreshed: Quellstay’s service refused your sign-in."));
        },
        kWindowBound, appRunning))
        << failureContext();
    std::vector<std::string> tried;
    for (const auto& request : withTheStoredToken()) {
        tried.push_back(request.method + " " + request.path);
    }
    EXPECT_EQ(tried, std::vector<std::string> { "GET " + kConfigs });
    EXPECT_TRUE(app.isRunning());
}

// After the refusal, reports made meanwhile are kept. "Sign in again" brings the form to the
// front; another account is told how to go on and nothing of it is sent, nor does anything of the
// refused account change; signed in again as the refused account, each report made while refused
// reaches the service once.
TEST_F(RefusedSession, SignInAgainComesToTheFrontTakesOnlyTheRefusedAccountAndDeliversWhatWaited)
{
    const std::string ruleId = ruleForThePad(true);
    ASSERT_NO_FATAL_FAILURE(makeAnotherAccount());
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kProtectedTitle); }, kWindowBound, appRunning)) << failureContext();
    refuseTheStoredSession([](const dev::LoopbackService::Request&) { return true; });

    // Three windows of the ruled application, three reports, made while the session is refused.
    std::vector<Detection> detections;
    std::vector<std::unique_ptr<X11TestClient>> pads;
    for (const QString& geometry :
        { QStringLiteral("520x420+180+140"), QStringLiteral("300x260+760+200"), QStringLiteral("260x240+60+520") }) {
        pads.push_back(detectedPad(detections, geometry));
        ASSERT_TRUE(pads.back()) << failureContext();
        ASSERT_TRUE(waitUntil([&] { return showsHeading(kRefusedTitle); }, kWindowBound, appRunning))
            << failureContext();
    }
    ASSERT_TRUE(waitUntil([&] { return keeps(ruleId); }, kHangBound, appRunning)) << "the reports were not kept";

    ASSERT_NO_FATAL_FAILURE(click(kButton, QStringLiteral("Sign in again"), kMainTitle));
    ASSERT_TRUE(waitUntil([&] { return windowShown(kSignInTitle); }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return drawnAbove(kSignInTitle, kMainTitle); }, kHangBound, appRunning))
        << "the sign-in window opened behind the main window";
    EXPECT_EQ(probe.activeWindow(), *app.windowTitled(probe, kSignInTitle));

    // Another account, as the service names it: told how to go on; nothing of its session is kept
    // or used, and the reports stay kept.
    server->clearRequests();
    ASSERT_NO_FATAL_FAILURE(signInAsTheOtherAccount());
    EXPECT_EQ(keychain.getAccessToken(), std::optional<std::string>(token)) << "another account's session was kept";
    EXPECT_TRUE(requestsTo("POST", kReports).empty()) << "a kept report went with another account's session";
    EXPECT_TRUE(keeps(ruleId));
    press(kButton, QStringLiteral("OK"));

    // The refused account: each report made while refused reaches the service once, with the new
    // session. A report is dated once its shield is up, so the last window's may come after the
    // first was kept: what is dated before this sign-in was made while refused, and what comes
    // after it is the new session's own detection of the same windows.
    const qint64 madeBy = QDateTime::currentMSecsSinceEpoch();
    signInThroughTheForm(QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data()));
    ASSERT_TRUE(waitUntil([&] { return !keeps(ruleId); }, kWindowBound, appRunning))
        << "the kept reports did not go" << failureContext();
    EXPECT_EQ(requestsTo("POST", "/user/sign-in").size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kProtectedTitle); }, kWindowBound, appRunning)) << failureContext();
    std::vector<std::int64_t> delivered;
    for (const std::int64_t date : reportsSentWithANewSession(ruleId)) {
        if (date <= madeBy) {
            delivered.push_back(date);
        }
    }
    std::sort(delivered.begin(), delivered.end());
    expectOncePerWindowAndMinute(delivered, detections);
}

// One sign-in at a time, and only the kept account's: while the refused account's sign-in again
// waits for the service's answer, with a report kept meanwhile, "Show" (here a second start, which
// asks for the window as the tray's "Show" does) brings the same sign-in window back, busy and in
// front. Another account typed into the busy form and "Login" pressed (by a screen reader: the
// controls under the "Signing in" overlay still take it) begin no sign-in. Once the answer comes,
// the kept report reaches the service once, and every report goes with the kept account's new
// session.
TEST_F(RefusedSession, ShowDuringTheSignInAgainBringsItsBusyWindowAndNoOtherAccountSignsIn)
{
    const std::string ruleId = ruleForThePad(true);
    ASSERT_NO_FATAL_FAILURE(makeAnotherAccount());
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kProtectedTitle); }, kWindowBound, appRunning)) << failureContext();
    FirstRequestHeld held;
    const std::string bearer = "Bearer " + token;
    server->setHandler([this, bearer, pass = held.passage()](const dev::LoopbackService::Request& request) {
        if (request.method == "POST" && request.path == "/user/sign-in") {
            pass();
        }
        if (request.header("authorization") == bearer) {
            // As the service answers a session it does not know.
            dev::LoopbackService::Request unknown = request;
            unknown.headers.erase("authorization");
            return model.handle(unknown);
        }
        return model.handle(request);
    });
    std::vector<Detection> detections;
    const auto pad = detectedPad(detections);
    ASSERT_TRUE(pad) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kRefusedTitle); }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return keeps(ruleId); }, 20s, appRunning)) << "the report was not kept";
    const qint64 madeBy = QDateTime::currentMSecsSinceEpoch();

    press(kButton, QStringLiteral("Sign in again"));
    ASSERT_TRUE(waitUntil([&] { return windowShown(kSignInTitle); }, kWindowBound, appRunning)) << failureContext();
    const auto signInWindow = app.windowTitled(probe, kSignInTitle);
    signInThroughTheForm(QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data()));
    ASSERT_TRUE(waitUntil([&] { return held.arrived() == 1; }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Signing in")); }, 20s, appRunning)) << failureContext();

    QuellstayProcess second { QStringLiteral(QST_APP_BINARY) };
    second.setEnvironmentValue(QStringLiteral("XDG_DATA_HOME"), app.dataHome());
    ASSERT_TRUE(second.start(baseUrl()));
    ASSERT_TRUE(waitUntil(
        [&] { return app.logText().contains(QStringLiteral("Another start of Quellstay asked for the window")); },
        kWindowBound, appRunning))
        << failureContext();
    // The request is handled on the thread that answers the accessibility bus: what it reads now
    // is what the request left.
    EXPECT_TRUE(shows(QStringLiteral("Signing in"))) << "the window came back without its sign-in" << failureContext();
    EXPECT_EQ(app.windowTitled(probe, kSignInTitle), signInWindow) << "another sign-in window";
    EXPECT_TRUE(waitUntil([&] { return probe.activeWindow() == *signInWindow; }, 20s, appRunning))
        << "the sign-in window did not come to the front";

    typeInto(QStringLiteral("text"), QStringLiteral("Email"), QString::fromLatin1(kOtherEmail));
    std::optional<AtSpiUiDriver::Element> password;
    ASSERT_TRUE(waitUntil([&] {
        return (password = driver->findWithin(QStringLiteral("Password"), QStringLiteral("text"))).has_value();
    }));
    ASSERT_TRUE(driver->type(*password, QString::fromLatin1(kOtherPassword)));
    // The busy form says so, and its "Login" takes no press.
    const auto login = driver->find(kButton, QStringLiteral("Login"));
    ASSERT_TRUE(login) << failureContext();
    EXPECT_TRUE(atspi::hasState(login->states, atspi::stateBusy)) << "Login does not say it is busy";
    // The press is answered once the application has handled it; a sign-in it began would reach
    // the service long before the end of the scenario, which counts them.
    press(kButton, QStringLiteral("Login"));

    held.open();
    ASSERT_TRUE(waitUntil([&] { return !keeps(ruleId); }, kWindowBound, appRunning))
        << "the kept report did not go" << failureContext();
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kProtectedTitle); }, kWindowBound, appRunning)) << failureContext();
    const std::optional<std::string> renewed = keychain.getAccessToken();
    ASSERT_TRUE(renewed && *renewed != token) << "the sign-in's session was not kept";
    for (const auto& request : requestsTo("POST", kReports)) {
        const auto sentWith = request.header("authorization");
        if (sentWith != bearer) {
            EXPECT_EQ(sentWith, "Bearer " + *renewed) << "a report went with another session";
        }
    }
    std::vector<std::int64_t> delivered;
    for (const std::int64_t date : reportsSentWithANewSession(ruleId)) {
        if (date <= madeBy) {
            delivered.push_back(date);
        }
    }
    std::sort(delivered.begin(), delivered.end());
    expectOncePerWindowAndMinute(delivered, detections);
    EXPECT_EQ(requestsTo("POST", "/user/sign-in").size(), 1u) << "the busy form began another sign-in";
    EXPECT_EQ(held.arrived(), 1) << "a second sign-in reached the service";
    EXPECT_TRUE(waitUntil([&] { return !second.isRunning(); }, 60s)) << "the second start is still running";
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0);
}

// A Safe Wall wait that passes while the service refuses the session sends nothing with it, not
// even at the end of the countdown on screen: the application's log says that the wait holds, no
// request with the refused token follows, and the countdown and the card say that the change waits
// for the sign-in again (not that it failed). Signed in again as
// the same account, the change is sent once and the card follows it.
TEST_F(RefusedSession, AWaitThatPassesWhileRefusedHoldsAndRunsOnceSignedInAgain)
{
    const std::string switchOff = "/trigger-blocker/deactivate/blocking";
    ruleForThePad(true);
    setSafeWall("timePassed", 1);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kProtectedTitle); }, kWindowBound, appRunning)) << failureContext();
    // The person watches the countdown (its end is where the change would be sent).
    press(kButton, QStringLiteral("Turn off Blocker"));
    press(kButton, QStringLiteral("Start Countdown"));

    // The session is revoked; a report of the ruled application meets the refusal before the wait ends.
    refuseTheStoredSession([](const dev::LoopbackService::Request&) { return true; });
    const auto pad = shieldedPad();
    ASSERT_TRUE(pad) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kRefusedTitle); }, kWindowBound, appRunning)) << failureContext();
    const std::size_t sentBefore = withTheStoredToken().size();

    // The wait ends: it holds, by the log, and nothing more goes with the refused token.
    ASSERT_TRUE(waitUntil(
        [&] {
            return app.logText().contains(
                QStringLiteral("has passed; it waits for the service to take the session again"));
        },
        120s, appRunning))
        << failureContext();
    ASSERT_TRUE(waitUntil(
        [&] { return shows(QStringLiteral("Your wait has passed. Quellstay’s service refused your sign-in")); },
        kHangBound, appRunning))
        << "the countdown does not say that the change waits" << failureContext();
    press(kButton, QStringLiteral("Continue in background"));
    ASSERT_TRUE(
        waitUntil([&] { return shows(QStringLiteral("Turns off once you sign in again")); }, kHangBound, appRunning))
        << "the card does not say that the change waits" << failureContext();
    EXPECT_FALSE(shows(QStringLiteral("Turns off: sending failed")));
    EXPECT_FALSE(app.logText().contains(QStringLiteral("running its action"))) << failureContext();
    EXPECT_EQ(withTheStoredToken().size(), sentBefore)
        << "sent with the refused session: " << withTheStoredToken().back().method << " "
        << withTheStoredToken().back().path << failureContext();
    EXPECT_TRUE(requestsTo("PATCH", switchOff).empty());

    // Signed in again as the same account: the change goes once, with the new session.
    ASSERT_NO_FATAL_FAILURE(click(kButton, QStringLiteral("Sign in again"), kMainTitle));
    ASSERT_TRUE(waitUntil([&] { return windowShown(kSignInTitle); }, kWindowBound, appRunning)) << failureContext();
    signInThroughTheForm(QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data()));
    ASSERT_TRUE(waitUntil([&] { return !requestsTo("PATCH", switchOff).empty(); }, kWindowBound, appRunning))
        << "the held change was never sent" << failureContext();
    EXPECT_TRUE(driver->waitFor(kButton, QStringLiteral("Turn on Blocker"), kWindowBound).has_value())
        << "the card did not follow the change" << failureContext();
    EXPECT_FALSE(shows(QStringLiteral("Turns off")));
    const auto switched = requestsTo("PATCH", switchOff);
    ASSERT_EQ(switched.size(), 1u) << "the change went more than once";
    EXPECT_NE(switched.front().header("authorization").value_or(std::string()), "Bearer " + token);
    EXPECT_EQ(withTheStoredToken().size(), sentBefore) << "sent with the refused session after the sign-in";
}

// A session refused while the application was closed: at launch the kept protection shields a
// ruled window, and the sign-in window says that the service refused the sign-in.
TEST_F(RefusedSession, ASessionRefusedWhileClosedIsSaidOnTheSignInWindowAndTheKeptProtectionShields)
{
    ruleForThePad();
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kProtectedTitle); }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(app.terminate(60'000 + QuellstayProcess::kLeakCheckAllowanceMs)) << failureContext();

    refuseTheStoredSession([](const dev::LoopbackService::Request&) { return true; });
    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kSignInTitle); }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kRefusedTitle); }, kHangBound, appRunning))
        << "the sign-in window does not say that the service refused the sign-in" << failureContext();
    const auto pad = shieldedPad();
    EXPECT_TRUE(pad) << "the kept protection did not shield the ruled window";
    EXPECT_EQ(keychain.getAccessToken(), std::optional<std::string>(token)) << "nobody signed out";
}

// The token removed from the keyring (as the desktop's passwords application or `secret-tool clear`
// does) while the application was closed, with reports kept (the reports' endpoint failing): no
// sign-out. At launch the kept protection shields a ruled window and the sign-in window names the
// account; another account, as the service names it, is told how to go on, nothing of its session
// is kept and no report goes; the account itself delivers each kept report once.
TEST_F(RefusedSession, ATokenRemovedFromTheKeyringIsARefusedSessionNotASignOut)
{
    const std::string ruleId = ruleForThePad(true);
    ASSERT_NO_FATAL_FAILURE(makeAnotherAccount());

    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kProtectedTitle); }, kWindowBound, appRunning)) << failureContext();
    failTheReports();
    std::vector<Detection> detections;
    std::vector<std::unique_ptr<X11TestClient>> pads;
    for (const QString& geometry :
        { QStringLiteral("520x420+180+140"), QStringLiteral("300x260+760+200"), QStringLiteral("260x240+60+520") }) {
        pads.push_back(detectedPad(detections, geometry));
        ASSERT_TRUE(pads.back()) << failureContext();
    }
    ASSERT_TRUE(waitUntil([&] { return keeps(ruleId); }, kHangBound, appRunning)) << "the reports were not kept";
    pads.clear();
    ASSERT_TRUE(app.terminate(60'000 + QuellstayProcess::kLeakCheckAllowanceMs)) << failureContext();
    // A report is dated once its shield is up, so the last window's may come after the first was
    // kept: every report of this run is dated before its end.
    const qint64 madeBy = QDateTime::currentMSecsSinceEpoch();

    ASSERT_TRUE(keychain.deleteAccessToken());
    ASSERT_FALSE(keychain.getAccessToken().has_value());
    server->setHandler([this](const dev::LoopbackService::Request& request) { return model.handle(request); });
    server->clearRequests();
    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kSignInTitle); }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kRefusedTitle); }, kHangBound, appRunning))
        << "the sign-in window does not say that the session ended" << failureContext();
    EXPECT_TRUE(shows(QStringLiteral("Protection goes on with the settings Quellstay has. Sign in again to go on as ")
        + QString::fromLatin1(dev::DevServiceOptions::kDefaultEmail.data())))
        << "the sign-in window does not name the account";
    const auto pad = shieldedPad();
    EXPECT_TRUE(pad) << "the kept protection did not shield the ruled window";

    // Another account: its sign-in is answered, and refused here; nothing of it is kept or sent.
    ASSERT_NO_FATAL_FAILURE(signInAsTheOtherAccount());
    EXPECT_FALSE(keychain.getAccessToken().has_value()) << "another account's session was kept";
    EXPECT_TRUE(requestsTo("POST", kReports).empty()) << "a kept report went with another account's session";
    EXPECT_TRUE(keeps(ruleId)) << "the kept reports were dropped";
    press(kButton, QStringLiteral("OK"));

    // The account itself: each kept report reaches the service once.
    signInThroughTheForm(QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data()));
    ASSERT_TRUE(waitUntil([&] { return !keeps(ruleId); }, kWindowBound, appRunning))
        << "the kept reports did not go" << failureContext();
    std::vector<std::int64_t> delivered = reportsOf(ruleId, madeBy);
    std::sort(delivered.begin(), delivered.end());
    expectOncePerWindowAndMinute(delivered, detections);
}

// How the kept account's session stands when another data folder of the same user (another HOME)
// signs in as another account in the one keyring.
enum class KeptSession {
    // The service refused it while Quellstay ran; its token stays in the keyring.
    refusedByTheService,
    // Removed from the keyring with `secret-tool clear`.
    clearedFromTheKeyring,
    // Taken over by the other account's token, written by hand into the item of the kept account's
    // data folder.
    replacedByTheOthersToken,
};

class TwoDataFolders : public RefusedSession, public ::testing::WithParamInterface<KeptSession> { };

// The kept account (A) is signed in with a report kept in the first data folder; the other data
// folder signs in as another account (B) in the same desktop session and keyring. The first
// folder's next start is A's refused session, whatever B did: the sign-in window names A, the kept
// protection shields, nothing goes with B's session but the question of whose session it is, and
// the kept report is neither sent nor dropped until A signs in again, when it goes once, with A's
// new session. The other folder is still B's.
TEST_P(TwoDataFolders, AnotherFoldersSignInIsNeverTakenForTheKeptAccountsSession)
{
    const std::string ruleId = ruleForThePad(true);
    ASSERT_NO_FATAL_FAILURE(makeAnotherAccount());
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kProtectedTitle); }, kWindowBound, appRunning)) << failureContext();
    if (GetParam() == KeptSession::refusedByTheService) {
        refuseTheStoredSession([](const dev::LoopbackService::Request&) { return true; });
    } else {
        failTheReports();
    }
    std::vector<Detection> detections;
    {
        const auto pad = detectedPad(detections);
        ASSERT_TRUE(pad) << failureContext();
        ASSERT_TRUE(waitUntil([&] { return keeps(ruleId); }, kHangBound, appRunning)) << "the report was not kept";
    }
    const qint64 madeBy = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(app.terminate(60'000 + QuellstayProcess::kLeakCheckAllowanceMs)) << failureContext();
    if (GetParam() == KeptSession::clearedFromTheKeyring) {
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty())
            << "secret-tool is not installed (scripts/install-deps)";
        QProcess clear;
        clear.start(QStringLiteral("secret-tool"),
            { QStringLiteral("clear"), QStringLiteral("service"), QStringLiteral("Quellstay"),
                QStringLiteral("account"), QStringLiteral("accessToken") });
        ASSERT_TRUE(clear.waitForFinished(60'000));
        ASSERT_EQ(clear.exitCode(), 0) << clear.readAllStandardError().toStdString();
        ASSERT_FALSE(keychain.getAccessToken().has_value());
    }

    QuellstayProcess other { QStringLiteral(QST_APP_BINARY) };
    std::string othersSession;
    ASSERT_NO_FATAL_FAILURE(signInFromTheOtherFolder(other, othersSession));
    if (GetParam() == KeptSession::replacedByTheOthersToken) {
        ASSERT_TRUE(keychain.saveAccessToken(othersSession));
    } else {
        EXPECT_NE(keychain.getAccessToken(), std::optional<std::string>(othersSession))
            << "the other data folder's sign-in replaced the first one's session";
    }
    if (GetParam() != KeptSession::refusedByTheService) {
        server->setHandler([this](const dev::LoopbackService::Request& request) { return model.handle(request); });
    }

    server->clearRequests();
    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kSignInTitle); }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kRefusedTitle); }, kHangBound, appRunning))
        << "the sign-in window does not say that the kept session was refused" << failureContext();
    EXPECT_TRUE(shows(QStringLiteral("Protection goes on with the settings Quellstay has. Sign in again to go on as ")
        + QString::fromLatin1(dev::DevServiceOptions::kDefaultEmail.data())))
        << "the sign-in window does not name the kept account" << failureContext();
    EXPECT_FALSE(windowShown(kMainTitle)) << "the first data folder opened as the other account";
    {
        const auto pad = shieldedPad();
        EXPECT_TRUE(pad) << "the kept protection did not shield the ruled window";
    }
    EXPECT_TRUE(keeps(ruleId)) << "the kept report was dropped or sent";
    for (const auto& request : server->requests()) {
        if (request.header("authorization") == "Bearer " + othersSession) {
            EXPECT_EQ(request.method + " " + request.path, "GET /user/info") << "went with the other's session";
        }
    }
    EXPECT_TRUE(requestsTo("POST", kReports).empty()) << "a report went before the kept account signed in";

    // The kept account signs in again: the kept report goes once, with its new session.
    signInThroughTheForm(QString::fromLatin1(dev::DevServiceOptions::kDefaultPassword.data()));
    ASSERT_TRUE(waitUntil([&] { return !keeps(ruleId); }, kWindowBound, appRunning))
        << "the kept report did not go" << failureContext();
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kProtectedTitle); }, kWindowBound, appRunning)) << failureContext();
    const std::optional<std::string> renewed = keychain.getAccessToken();
    ASSERT_TRUE(renewed && *renewed != token && *renewed != othersSession) << "the sign-in's session was not kept";
    for (const auto& request : requestsTo("POST", kReports)) {
        EXPECT_EQ(request.header("authorization"), "Bearer " + *renewed) << "a report went with another session";
    }
    std::vector<std::int64_t> delivered = reportsOf(ruleId, madeBy);
    std::sort(delivered.begin(), delivered.end());
    expectOncePerWindowAndMinute(delivered, detections);
    EXPECT_FALSE(app.logText().contains(QStringLiteral("dropped without reaching the service"))) << failureContext();
    ASSERT_TRUE(app.terminate(60'000 + QuellstayProcess::kLeakCheckAllowanceMs)) << failureContext();

    // The other data folder still opens as the other account.
    server->clearRequests();
    ASSERT_TRUE(other.start(baseUrl()));
    EXPECT_TRUE(waitUntil([&] { return other.windowTitled(probe, kMainTitle).has_value(); }, kWindowBound,
        [&other] { return other.isRunning(); }))
        << other.logText().toStdString();
    const auto refreshed = requestsTo("GET", "/user/info");
    ASSERT_FALSE(refreshed.empty());
    EXPECT_EQ(refreshed.front().header("authorization"), "Bearer " + othersSession);
    EXPECT_EQ(other.keychain().getAccessToken(), std::optional<std::string>(othersSession));
    EXPECT_TRUE(other.terminate(60'000 + QuellstayProcess::kLeakCheckAllowanceMs));
}

// The session as an earlier version kept it: one token item for the user, without a data
// folder's mark (and its copy in the shared access group). The first data folder that starts
// without a session of its own goes on with it, signed in as before, and keeps it as its own from
// then on; another data folder that starts later has none.
TEST_F(RefusedSession, AnEarlierVersionsSessionGoesOnInTheFirstDataFolderThatStarts)
{
    storeDemoSession();
    ASSERT_FALSE(token.empty());
    SecretServiceItemStore noFolder;
    const auto sharedNoFolder = noFolder.withAccessGroup(std::string(KeychainRepository::kSharedAccessGroup));
    // Whatever becomes of the test, no item of no folder is left for the next test's start to take.
    const auto cleared = qScopeGuard([&] {
        noFolder.deleteItem("accessToken");
        sharedNoFolder->deleteItem("accessToken");
    });
    // Written without a mark, they take the place of the folder's own items.
    ASSERT_TRUE(noFolder.setString("accessToken", token));
    ASSERT_TRUE(sharedNoFolder->setString("accessToken", token));
    ASSERT_FALSE(keychain.sessionKeychain().getString("accessToken").has_value())
        << "the data folder still holds a session of its own";

    ASSERT_TRUE(AccessibilityBusSwitch::set(true));
    launch();
    ASSERT_TRUE(
        waitUntil([&] { return windowShown(kMainTitle) || windowShown(kWelcomeTitle) || windowShown(kSignInTitle); },
            kWindowBound, appRunning))
        << failureContext();
    EXPECT_TRUE(windowShown(kMainTitle)) << "the earlier version's session did not go on" << failureContext();
    EXPECT_FALSE(withTheStoredToken().empty()) << "nothing went with the earlier version's session";
    ASSERT_TRUE(app.terminate(60'000 + QuellstayProcess::kLeakCheckAllowanceMs)) << failureContext();
    EXPECT_EQ(keychain.sessionKeychain().getString("accessToken"), std::optional<std::string>(token))
        << "the data folder did not keep the session as its own";
    EXPECT_FALSE(noFolder.getString("accessToken").has_value()) << "the item of no folder stayed";
    EXPECT_FALSE(sharedNoFolder->getString("accessToken").has_value()) << "its shared copy stayed";

    // Another data folder of the same user, started later, has no session.
    QuellstayProcess other { QStringLiteral(QST_APP_BINARY) };
    other.setEnvironmentValue(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    ASSERT_TRUE(other.start(baseUrl()));
    const auto otherRunning = [&other] { return other.isRunning(); };
    ASSERT_TRUE(waitUntil(
        [&] {
            return other.windowTitled(probe, kWelcomeTitle).has_value()
                || other.windowTitled(probe, kMainTitle).has_value();
        },
        kWindowBound, otherRunning))
        << other.logText().toStdString();
    EXPECT_TRUE(other.windowTitled(probe, kWelcomeTitle).has_value()) << "the other data folder took the session";
    EXPECT_FALSE(other.keychain().getAccessToken().has_value());
    EXPECT_TRUE(other.terminate(60'000 + QuellstayProcess::kLeakCheckAllowanceMs));
    EXPECT_EQ(keychain.getAccessToken(), std::optional<std::string>(token));
}

// Two data folders of an earlier version, the first keeping the demo account and the other another
// account, and the one token item that the earlier version kept, without a data folder's mark,
// holding the other account's session. The first folder starts first: it asks the service whose
// session the item is and, told it is another account's, is its kept account's refused session,
// while the item stays where it was. The other folder then goes on with it, signed in as before,
// and takes it as its own.
TEST_F(RefusedSession, AnEarlierVersionsSessionIsTakenOnlyByTheDataFolderWhoseAccountItIs)
{
    ASSERT_NO_FATAL_FAILURE(makeAnotherAccount());
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(app.terminate(60'000 + QuellstayProcess::kLeakCheckAllowanceMs)) << failureContext();
    QuellstayProcess other { QStringLiteral(QST_APP_BINARY) };
    std::string othersSession;
    ASSERT_NO_FATAL_FAILURE(signInFromTheOtherFolder(other, othersSession));

    // As the earlier version kept them: no folder's own items, one item of no folder (and its copy
    // in the shared access group) with the other account's session.
    const std::string group(KeychainRepository::kSharedAccessGroup);
    KeychainRepository othersKeychain = other.keychain();
    for (KeychainItemStore* folder : { &keychain.sessionKeychain(), &othersKeychain.sessionKeychain() }) {
        ASSERT_TRUE(folder->deleteItem("accessToken"));
        ASSERT_TRUE(folder->withAccessGroup(group)->deleteItem("accessToken"));
    }
    SecretServiceItemStore noFolder;
    const auto sharedNoFolder = noFolder.withAccessGroup(group);
    const auto cleared = qScopeGuard([&] {
        noFolder.deleteItem("accessToken");
        sharedNoFolder->deleteItem("accessToken");
    });
    ASSERT_TRUE(noFolder.setString("accessToken", othersSession));
    ASSERT_TRUE(sharedNoFolder->setString("accessToken", othersSession));

    server->clearRequests();
    launch();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kSignInTitle); }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kRefusedTitle); }, kHangBound, appRunning))
        << "the sign-in window does not say that the kept session was refused" << failureContext();
    EXPECT_TRUE(shows(QStringLiteral("Protection goes on with the settings Quellstay has. Sign in again to go on as ")
        + QString::fromLatin1(dev::DevServiceOptions::kDefaultEmail.data())))
        << "the sign-in window does not name the kept account" << failureContext();
    EXPECT_FALSE(windowShown(kMainTitle)) << "the first data folder opened as the other account";
    for (const auto& request : server->requests()) {
        if (request.header("authorization") == "Bearer " + othersSession) {
            EXPECT_EQ(request.method + " " + request.path, "GET /user/info") << "went with the other's session";
        }
    }
    ASSERT_TRUE(app.terminate(60'000 + QuellstayProcess::kLeakCheckAllowanceMs)) << failureContext();
    EXPECT_FALSE(app.logText().contains(QStringLiteral("from now on"))) << failureContext();
    EXPECT_FALSE(keychain.sessionKeychain().getString("accessToken").has_value())
        << "the first data folder took the other's session";
    EXPECT_EQ(noFolder.getString("accessToken"), std::optional<std::string>(othersSession))
        << "the earlier version's item did not stay where it was";

    // The other data folder goes on as the other account, and takes the item as its own.
    server->clearRequests();
    ASSERT_TRUE(other.start(baseUrl()));
    const auto otherRunning = [&other] { return other.isRunning(); };
    ASSERT_TRUE(waitUntil(
        [&] {
            return other.windowTitled(probe, kMainTitle).has_value()
                || other.windowTitled(probe, kSignInTitle).has_value()
                || other.windowTitled(probe, kWelcomeTitle).has_value();
        },
        kWindowBound, otherRunning))
        << other.logText().toStdString();
    EXPECT_TRUE(other.windowTitled(probe, kMainTitle).has_value())
        << "the other data folder did not go on with its session" << other.logText().toStdString();
    // The item is taken in the background once the service has named the account, after the
    // window may have opened: the quit waits for that take, not for the window.
    EXPECT_TRUE(waitUntil(
        [&] {
            return othersKeychain.sessionKeychain().getString("accessToken")
                == std::optional<std::string>(othersSession)
                && !noFolder.getString("accessToken").has_value()
                && !sharedNoFolder->getString("accessToken").has_value();
        },
        kHangBound, otherRunning))
        << "the other data folder did not take the session as its own" << other.logText().toStdString();
    ASSERT_TRUE(other.terminate(60'000 + QuellstayProcess::kLeakCheckAllowanceMs));
    EXPECT_EQ(othersKeychain.sessionKeychain().getString("accessToken"), std::optional<std::string>(othersSession))
        << "the other data folder did not keep the session as its own" << other.logText().toStdString();
    EXPECT_FALSE(noFolder.getString("accessToken").has_value()) << "the item of no folder stayed";
    EXPECT_FALSE(sharedNoFolder->getString("accessToken").has_value()) << "its shared copy stayed";
}

// A data folder that keeps its account starts while the service fails every refresh of the user
// (503): the window opens from the kept protection, the session waits for its account to be
// named, and the refresh is tried again and again. A longer Safe Wall wait saved meanwhile waits
// under "Save"'s spinner no longer than the application waits for any answer (its deadline, set
// short here): then "Save" is free again and the page says that the service didn't answer. Once
// the service answers and names the account, the save that failed is never sent.
TEST_F(RefusedSession, ASaveHeldForTheSessionsAccountEndsWithinTheDeadlineAndIsNeverSent)
{
    ASSERT_NO_FATAL_FAILURE(setSafeWall("timePassed", 60));
    const auto down = std::make_shared<std::atomic<bool>>(true);
    ASSERT_NO_FATAL_FAILURE(startAgainWhileTheUserRefreshFails(down));

    press(kTab, QStringLiteral("You"));
    press(kTab, QStringLiteral("Safe Wall"));
    press(QStringLiteral("combo box"), QStringLiteral("Time"));
    press(QStringLiteral("menu item"), QStringLiteral("3 hours"));
    const auto busyFor = busyAfterPressing(QStringLiteral("Save"), QStringLiteral("Save"));
    ASSERT_TRUE(busyFor);
    EXPECT_LE(*busyFor, kShortDeadline + 1s) << "\"Save\" stayed busy past the client's deadline" << failureContext();
    const auto save = driver->find(kButton, QStringLiteral("Save"));
    ASSERT_TRUE(save) << failureContext();
    EXPECT_FALSE(atspi::hasState(save->states, atspi::stateBusy)) << "\"Save\" still says that it saves";
    EXPECT_TRUE(waitUntil([&] { return shows(QString::fromUtf8(URLError::kNoAnswerText)); }, kHangBound, appRunning))
        << "the page does not say that the service didn't answer" << failureContext();

    // The service answers again: the account is named, the stores are refreshed, and the save
    // that failed never goes.
    ASSERT_NO_FATAL_FAILURE(serviceAnswersAgain(*down));
    for (const auto& request : server->requests()) {
        if (request.path == kConfigs) {
            EXPECT_EQ(request.method, "GET") << "the save that failed was sent: " << request.body << failureContext();
        }
    }
    EXPECT_FALSE(windowShown(kSignInTitle)) << failureContext();
}

// A rule of each kind that the wizard adds, and the page on which it is saved.
struct WizardRule {
    const char* kind;
    const char* name;
};

class HeldWizardSave : public RefusedSession, public ::testing::WithParamInterface<WizardRule> {
protected:
    // The wizard, opened for a rule of the parameter's kind, filled in up to its last page.
    void fillInTheWizard()
    {
        const WizardRule rule = GetParam();
        openTheRuleWizard(QString::fromLatin1(rule.kind));
        if (std::string_view(rule.kind) == "Keywords") {
            typeInto(QStringLiteral("text"), QStringLiteral("Keywords"), QStringLiteral("plughword"));
            press(QStringLiteral("list item"), QStringLiteral("plughword"));
            press(kButton, QStringLiteral("Next"));
            press(QStringLiteral("check box"), QStringLiteral("Block or Monitor Everywhere"));
        } else {
            typeInto(QStringLiteral("text"), QStringLiteral("Apps or Website"), QStringLiteral("reddit.com"));
            press(QStringLiteral("list item"), QStringLiteral("reddit.com"));
            press(kButton, QStringLiteral("Next"));
            press(kRadio, QStringLiteral("Always"));
            press(kButton, QStringLiteral("Next"));
            press(kRadio, QStringLiteral("Access them"));
        }
    }
};

// A data folder that keeps its account starts while the service fails every refresh of the user
// (503), tried again and again. A rule saved in the wizard meanwhile waits under the page's
// spinner, "Back" with it, no longer than the application waits for any answer (its deadline, set
// short here): then the wizard is back on the rules, and the page says that the service didn't
// answer. The rule that never went left nothing on the service to reload for. Once the service
// answers and names the account, the rule is never sent.
TEST_P(HeldWizardSave, ARuleSavedWhileTheSessionsAccountIsHeldEndsWithinTheDeadlineAndIsNeverSent)
{
    const auto down = std::make_shared<std::atomic<bool>>(true);
    ASSERT_NO_FATAL_FAILURE(startAgainWhileTheUserRefreshFails(down));
    ASSERT_NO_FATAL_FAILURE(fillInTheWizard());
    const auto busyFor = busyAfterPressing(QStringLiteral("Next"), QStringLiteral("Back"));
    ASSERT_TRUE(busyFor);
    EXPECT_LE(*busyFor, kShortDeadline + 1s) << "the wizard stayed busy past the client's deadline" << failureContext();
    EXPECT_TRUE(driver->waitFor(kButton, QStringLiteral("Add rule")).has_value())
        << "the wizard did not go back to the rules" << failureContext();
    EXPECT_TRUE(waitUntil([&] { return shows(QString::fromUtf8(URLError::kNoAnswerText)); }, kHangBound, appRunning))
        << "the page does not say that the service didn't answer" << failureContext();

    ASSERT_NO_FATAL_FAILURE(serviceAnswersAgain(*down));
    // Nothing of the rule goes: no creation, attachment or switch of a rule or word.
    for (const auto& request : server->requests()) {
        const bool ofRules = request.path.find("trigger-block") != std::string::npos
            || request.path.find("triggerWords") != std::string::npos;
        EXPECT_FALSE(ofRules && request.method != "GET") << "sent after it failed: " << request.method << " "
                                                         << request.path << " " << request.body << failureContext();
    }
    EXPECT_FALSE(windowShown(kSignInTitle)) << failureContext();
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeldWizardSave,
    ::testing::Values(WizardRule { "Websites or Apps", "WebsiteRule" }, WizardRule { "Keywords", "KeywordRule" }),
    [](const ::testing::TestParamInfo<WizardRule>& info) { return std::string(info.param.name); });

// Which account the service names, once it answers, for the session in the keyring.
enum class NamedAccount { another, kept };

class HeldRefresh : public RefusedSession, public ::testing::WithParamInterface<NamedAccount> {
protected:
    QString keptConfigurationPath() const { return dataFolder() + QStringLiteral("/protection-config.json"); }

    QByteArray keptConfiguration() const
    {
        QFile file(keptConfigurationPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool saysBusy(const QString& name)
    {
        const auto element = driver->find(kButton, name);
        return element && atspi::hasState(element->states, atspi::stateBusy);
    }

    // A session of the other account, as a sign-in on another device made it.
    std::string othersSession()
    {
        dev::LoopbackService::Request signIn;
        signIn.method = "POST";
        signIn.path = "/user/sign-in";
        signIn.headers.emplace("content-type", "application/json");
        signIn.body = Json {
            { "email", kOtherEmail }, { "password", kOtherPassword }, { "isGoogle", false },
            { "platform", Json { { "name", "linux" } } }
        }.dump();
        const auto answer = model.handle(signIn);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return answer.status == 201 ? Json::parse(answer.body).at("token").at("_id").get<std::string>() : std::string();
    }
};

// A data folder keeps the demo account with a rule (its Blocker switched off on another device) and
// a Safe Wall wait of an hour; its keyring item holds another account's session, or its own. The
// service holds its answer to the user's refresh: the window opens from the kept protection, and
// meanwhile a second start (which asks for the window as the tray's "Show" does) and a press of
// "Turn on Blocker" send nothing with the stored session but the refresh, and the kept
// configuration on disk stays as it was; the switch waits under its busy look. Answered with the
// other account, the folder is the kept account's refused session, as when the answer is quick:
// nothing else ever goes with the other's session, and the kept configuration is not replaced.
// Answered with its own account, the held switch and the store refresh go through, the switch once.
TEST_P(HeldRefresh, NothingButTheRefreshGoesWithAStoredSessionUntilTheServiceNamesItsAccount)
{
    const NamedAccount named = GetParam();
    ruleForThePad();
    ASSERT_NO_FATAL_FAILURE(setSafeWall("timePassed", 60));
    const auto off = serviceCall("PATCH", "/trigger-blocker/deactivate/blocking", Json::object());
    ASSERT_LT(off.status, 300) << off.body;
    ASSERT_NO_FATAL_FAILURE(makeAnotherAccount());
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Turn on Blocker")).has_value()) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return !keptConfiguration().isEmpty(); }, kHangBound, appRunning))
        << "no configuration kept" << failureContext();
    ASSERT_TRUE(app.terminate(60'000 + QuellstayProcess::kLeakCheckAllowanceMs)) << failureContext();
    const QByteArray keptBefore = keptConfiguration();
    ASSERT_FALSE(keptBefore.isEmpty());

    std::string stored = token;
    if (named == NamedAccount::another) {
        stored = othersSession();
        ASSERT_FALSE(stored.empty());
        ASSERT_TRUE(keychain.saveAccessToken(stored));
    }
    const std::string bearer = "Bearer " + stored;
    const auto withTheStored = [&] {
        std::vector<std::string> sent;
        for (const auto& request : server->requests()) {
            if (request.header("authorization") == bearer) {
                sent.push_back(request.method + " " + request.path);
            }
        }
        return sent;
    };
    FirstRequestHeld held;
    server->setHandler([this, pass = held.passage()](const dev::LoopbackService::Request& request) {
        if (request.method == "GET" && request.path == "/user/info") {
            pass();
        }
        return model.handle(request);
    });
    server->clearRequests();
    launch();
    ASSERT_TRUE(waitUntil([&] { return held.arrived() == 1; }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();

    // A second start asks for the window: the store refresh it asks for waits.
    QuellstayProcess second { QStringLiteral(QST_APP_BINARY) };
    second.setEnvironmentValue(QStringLiteral("XDG_DATA_HOME"), app.dataHome());
    ASSERT_TRUE(second.start(baseUrl()));
    ASSERT_TRUE(waitUntil(
        [&] { return app.logText().contains(QStringLiteral("Another start of Quellstay asked for the window")); },
        kWindowBound, appRunning))
        << failureContext();
    // The Blocker's switch: it waits under its busy look.
    press(kButton, QStringLiteral("Turn on Blocker"));
    ASSERT_TRUE(waitUntil(
        [&] {
            return saysBusy(QStringLiteral("Turn on Blocker"))
                || !requestsTo("PATCH", "/trigger-blocker/deactivate/blocking").empty();
        },
        kHangBound, appRunning))
        << failureContext();
    EXPECT_EQ(withTheStored(), std::vector<std::string> { "GET /user/info" })
        << "sent with the stored session before the service named its account" << failureContext();
    EXPECT_TRUE(saysBusy(QStringLiteral("Turn on Blocker"))) << "nothing says that the Blocker is being turned on";
    EXPECT_EQ(keptConfiguration(), keptBefore) << "the kept configuration changed";
    EXPECT_TRUE(waitUntil([&] { return !second.isRunning(); }, 60s)) << "the second start is still running";

    held.open();
    if (named == NamedAccount::another) {
        ASSERT_TRUE(waitUntil([&] { return windowShown(kSignInTitle); }, kWindowBound, appRunning)) << failureContext();
        ASSERT_TRUE(waitUntil([&] { return showsHeading(kRefusedTitle); }, kHangBound, appRunning))
            << "the sign-in window does not say that the kept session was refused" << failureContext();
        EXPECT_FALSE(windowShown(kMainTitle)) << "the folder opened as the other account";
        EXPECT_TRUE(app.logText().contains(QStringLiteral("it is not used"))) << failureContext();
        // What the switch and the second start asked for never goes with the other's session.
        EXPECT_EQ(withTheStored(), std::vector<std::string> { "GET /user/info" })
            << "sent with the other account's session" << failureContext();
        EXPECT_TRUE(requestsTo("PATCH", "/trigger-blocker/deactivate/blocking").empty());
        EXPECT_EQ(keptConfiguration(), keptBefore) << "the other account's configuration replaced the kept one";
        return;
    }
    ASSERT_TRUE(driver->waitFor(kButton, QStringLiteral("Turn off Blocker"), kWindowBound).has_value())
        << "the held switch did not go through" << failureContext();
    ASSERT_TRUE(waitUntil([&] { return !requestsTo("GET", "/intervention").empty(); }, kWindowBound, appRunning))
        << "the stores were not refreshed" << failureContext();
    EXPECT_EQ(requestsTo("PATCH", "/trigger-blocker/deactivate/blocking").size(), 1u) << "the switch went twice";
    EXPECT_FALSE(requestsTo("GET", "/trigger-blocker/configs").empty());
    EXPECT_FALSE(windowShown(kSignInTitle)) << failureContext();
    EXPECT_EQ(keychain.getAccessToken(), std::optional<std::string>(token));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HeldRefresh, ::testing::Values(NamedAccount::another, NamedAccount::kept), [](const auto& info) {
        return std::string(info.param == NamedAccount::another ? "AnotherAccount" : "KeptAccount");
    });

// How the service meets the first refresh of the user at a start with a stored session; later
// ones it answers as usual.
enum class FirstRefresh { internalError, unavailable, tooManyRequests, unreadableAnswer, noAnswer, refused };

class FailedFirstRefresh : public RefusedSession, public ::testing::WithParamInterface<FirstRefresh> {
protected:
    // Whether the main window's banner has said that the service can't be reached (the text stays
    // on the banner's element after the banner has gone).
    bool saidUnreachable()
    {
        for (const auto& element : driver->elements()) {
            if (element.role == QLatin1String("alert message")
                && element.name.startsWith(QStringLiteral("Quellstay can’t reach its service"))) {
                return true;
            }
        }
        return false;
    }
};

// A signed-in data folder with a report kept (the reports' endpoint failed) starts while the
// service fails its first refresh of the user: a server error, too many requests, an answer that
// can't be read or none within the time-out is the service out of reach, not a sign-out. The window
// opens from the kept protection and says that the service can't be reached, the refresh is tried
// again, and the kept report reaches the service once in the same run. Only a refusal (401) ends
// the session: the sign-in window says so and the report stays kept.
TEST_P(FailedFirstRefresh, IsTheServiceOutOfReachAndOnlyARefusalEndsTheSession)
{
    const FirstRefresh fault = GetParam();
    const std::string ruleId = ruleForThePad(true);
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    ASSERT_TRUE(waitUntil([&] { return showsHeading(kProtectedTitle); }, kWindowBound, appRunning)) << failureContext();
    failTheReports();
    std::vector<Detection> detections;
    {
        const auto pad = detectedPad(detections);
        ASSERT_TRUE(pad) << failureContext();
        ASSERT_TRUE(waitUntil([&] { return keeps(ruleId); }, kHangBound, appRunning)) << "the report was not kept";
    }
    const qint64 madeBy = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(app.terminate(60'000 + QuellstayProcess::kLeakCheckAllowanceMs)) << failureContext();

    // The first refresh of the user fails as the case says (with no answer: held until the
    // application gives up on it); everything else is answered as usual.
    FirstRequestHeld silence;
    const auto failed = std::make_shared<std::atomic<bool>>(false);
    server->setHandler([this, fault, failed, hold = silence.passage()](const dev::LoopbackService::Request& request) {
        if (request.path != "/user/info" || failed->exchange(true)) {
            return model.handle(request);
        }
        switch (fault) {
        case FirstRefresh::internalError:
            return dev::LoopbackService::Response {
                500,
                R"({"statusCode":500,"message":"Internal server error","method":"GET","timestamp":"2026-12-14T10:00:00.000Z"})"
            };
        case FirstRefresh::unavailable:
            return dev::LoopbackService::Response { 503, "Service Unavailable" };
        case FirstRefresh::tooManyRequests:
            return dev::LoopbackService::Response {
                429,
                R"({"statusCode":429,"message":"Too many requests","method":"GET","timestamp":"2026-12-14T10:00:00.000Z"})"
            };
        case FirstRefresh::unreadableAnswer:
            return dev::LoopbackService::Response { 200, "<html><body>Maintenance</body></html>" };
        case FirstRefresh::noAnswer:
            hold();
            return model.handle(request);
        case FirstRefresh::refused:
            break;
        }
        dev::LoopbackService::Request unknown = request;
        unknown.headers.erase("authorization");
        return model.handle(unknown);
    });
    server->clearRequests();
    shortenTheDeadline();
    launch();

    if (fault == FirstRefresh::refused) {
        ASSERT_TRUE(waitUntil([&] { return windowShown(kSignInTitle); }, kWindowBound, appRunning)) << failureContext();
        ASSERT_TRUE(waitUntil([&] { return showsHeading(kRefusedTitle); }, kHangBound, appRunning)) << failureContext();
        EXPECT_TRUE(keeps(ruleId)) << "the kept report was dropped or sent";
        EXPECT_TRUE(requestsTo("POST", kReports).empty()) << "a report went with the refused session";
        EXPECT_EQ(keychain.getAccessToken(), std::optional<std::string>(token)) << "nobody signed out";
        return;
    }

    // The service can't be reached: the window of the kept protection says so (with no answer,
    // once the application has given up waiting for one), and the session stays.
    const std::chrono::seconds saidBound
        = fault == FirstRefresh::noAnswer ? kWindowBound + kShortDeadline : kWindowBound;
    ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
    ASSERT_TRUE(waitUntil([&] { return saidUnreachable(); }, saidBound, appRunning))
        << "the window does not say that the service can't be reached" << failureContext();
    // The refresh is tried again, the session goes on and the kept report goes once.
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", "/user/info").size() >= 2; }, kWindowBound, appRunning))
        << "the refresh was not tried again" << failureContext();
    ASSERT_TRUE(waitUntil([&] { return !keeps(ruleId); }, kWindowBound, appRunning))
        << "the kept report did not go" << failureContext();
    std::vector<std::int64_t> delivered = reportsOf(ruleId, madeBy);
    std::sort(delivered.begin(), delivered.end());
    expectOncePerWindowAndMinute(delivered, detections);
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_FALSE(windowShown(kWelcomeTitle)) << "the session ended" << failureContext();
    EXPECT_FALSE(windowShown(kSignInTitle)) << "the session ended" << failureContext();
    EXPECT_TRUE(windowShown(kMainTitle));
    EXPECT_EQ(keychain.getAccessToken(), std::optional<std::string>(token)) << "nobody signed out";
    EXPECT_TRUE(app.logText().contains(QStringLiteral("the service can't be reached"))) << failureContext();
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedFirstRefresh,
    ::testing::Values(FirstRefresh::internalError, FirstRefresh::unavailable, FirstRefresh::tooManyRequests,
        FirstRefresh::unreadableAnswer, FirstRefresh::noAnswer, FirstRefresh::refused),
    [](const auto& info) {
        switch (info.param) {
        case FirstRefresh::internalError:
            return std::string("InternalError");
        case FirstRefresh::unavailable:
            return std::string("Unavailable");
        case FirstRefresh::tooManyRequests:
            return std::string("TooManyRequests");
        case FirstRefresh::unreadableAnswer:
            return std::string("UnreadableAnswer");
        case FirstRefresh::noAnswer:
            return std::string("NoAnswer");
        case FirstRefresh::refused:
            return std::string("Refused");
        }
        return std::string();
    });

INSTANTIATE_TEST_SUITE_P(KeptSessions, TwoDataFolders,
    ::testing::Values(
        KeptSession::refusedByTheService, KeptSession::clearedFromTheKeyring, KeptSession::replacedByTheOthersToken),
    [](const auto& info) {
        switch (info.param) {
        case KeptSession::refusedByTheService:
            return std::string("RefusedByTheService");
        case KeptSession::clearedFromTheKeyring:
            return std::string("ClearedFromTheKeyring");
        case KeptSession::replacedByTheOthersToken:
            return std::string("ReplacedByTheOthersToken");
        }
        return std::string();
    });

} // namespace
} // namespace qst::test
