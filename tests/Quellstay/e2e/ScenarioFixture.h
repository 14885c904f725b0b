#pragma once

// The whole application as a person meets it: the real quellstay binary on the X server that
// scripts/test starts (openbox, trayer), the development service's model answering on a loopback
// server that can go down and come back on the same port, the session's keyring, and the
// application's interface driven over the accessibility bus.

#include "AccessibilityBusSwitch.h"
#include "Async.h"
#include "atspi/AtSpiUiDriver.h"
#include "OffscreenByDefault.h"
#include "QmlWarningWatch.h"
#include "QuellstayProcess.h"
#include "X11Probe.h"
#include "X11TestClient.h"
#include "Xdotool.h"

#include "devservice/DevServiceModel.h"
#include "devservice/DevServiceOptions.h"
#include "devservice/LoopbackService.h"
#include "QSTNetwork/KeychainRepository.h"
#include "QSTNetwork/SecretServiceItemStore.h"
#include "QSTShared/Json.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace qst::test {

class Scenario : public ::testing::Test {
protected:
    // A window of the application under the sanitizers, on a loaded machine (browsers beside it, or
    // two cores), can take well over half a minute to show; a wait ends as soon as it does.
    static constexpr std::chrono::seconds kWindowBound { 120 };
    inline static const QString kMainTitle = QStringLiteral("Quellstay");
    inline static const QString kWelcomeTitle = QStringLiteral("Welcome to Quellstay");
    inline static const QString kSplashTitle = QStringLiteral("Quellstay is starting");
    inline static const QString kSignInTitle = QStringLiteral("Sign in to Quellstay");
    // The heading of the sign-in window once the service has refused the session.
    inline static const QString kRefusedTitle = QStringLiteral("Quellstay’s service refused your sign-in");
    inline static const QString kButton = QStringLiteral("push button");
    // A tab of a tab bar: the main window's, the "You" tab's, the "Block & Monitor" tab's sections.
    inline static const QString kTab = QStringLiteral("page tab");
    // A choice among several (the rule's kind, when it applies, the partner to ask).
    inline static const QString kRadio = QStringLiteral("radio button");

    void SetUp() override
    {
        if (const auto reason = withoutX11()) {
            GTEST_SKIP() << *reason;
        }
        ASSERT_TRUE(probe.ok());
        savedAccessibility = AccessibilityBusSwitch::get();
        if (!savedAccessibility) {
            GTEST_SKIP() << "no accessibility bus launcher on the session bus";
        }
        keychain.deleteAccessToken();
        serviceUp();
        port = QUrl(QString::fromStdString(server->baseUrl())).port();
        ASSERT_GT(port, 0);
    }

    void TearDown() override
    {
        // The application's QML must not complain on any road.
        QStringList complaints;
        for (const QString& line : app.errorOutput().split(QLatin1Char('\n'))) {
            if (isQmlComplaint(line)) {
                complaints << line;
            }
        }
        EXPECT_EQ(complaints.join(QLatin1Char('\n')).toStdString(), "") << "the application's QML complained";
        driver.reset();
        keychain.deleteAccessToken();
        if (savedAccessibility) {
            AccessibilityBusSwitch::set(*savedAccessibility);
        }
    }

    // The service answers (again) on its port; the model and its sessions live on.
    void serviceUp()
    {
        server = std::make_unique<dev::LoopbackService>(port);
        server->setHandler([this](const dev::LoopbackService::Request& request) { return model.handle(request); });
    }

    // The service stops listening: connections are refused.
    void serviceDown()
    {
        requestLogs.push_back(server->requests());
        server.reset();
    }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port); }

    // Answers one request of the demo account's, as its other devices or its partner send them.
    dev::LoopbackService::Response serviceCall(const std::string& method, const std::string& path, const Json& body)
    {
        dev::LoopbackService::Request request;
        request.method = method;
        request.path = path;
        request.headers.emplace("content-type", "application/json");
        if (!token.empty()) {
            request.headers.emplace("authorization", "Bearer " + token);
        }
        request.body = body.dump();
        return model.handle(request);
    }

    // A session of the demo account, as a sign-in on another day left it in the keyring; the one
    // already stored stays.
    void storeDemoSession()
    {
        if (!token.empty()) {
            return;
        }
        const Json signIn { { "email", std::string(dev::DevServiceOptions::kDefaultEmail) },
            { "password", std::string(dev::DevServiceOptions::kDefaultPassword) }, { "isGoogle", false },
            { "platform", Json { { "name", "linux" } } } };
        const auto answer = serviceCall("POST", "/user/sign-in", signIn);
        ASSERT_EQ(answer.status, 201) << answer.body;
        token = Json::parse(answer.body).at("token").at("_id").get<std::string>();
        keychain.saveAccessToken(token);
        ASSERT_EQ(keychain.getAccessToken(), token) << "the keyring does not keep items";
    }

    // Starts a window of the pad and waits until a shield lies over it; null when none came.
    std::unique_ptr<X11TestClient> shieldedPad(
        const QString& geometry = QStringLiteral("520x420+180+140"), std::chrono::seconds bound = kHangBound)
    {
        auto pad = X11TestClient::testWindow({ QStringLiteral("--class"), QStringLiteral("qstE2ePad,QstE2ePad"),
                                                 QStringLiteral("--geometry"), geometry },
            probe);
        if (!pad) {
            ADD_FAILURE() << "the test window did not come up";
            return nullptr;
        }
        if (!waitUntil([&] { return probe.activeWindow() == pad->window(); }, kHangBound)) {
            ADD_FAILURE() << "the pad did not become active";
            return nullptr;
        }
        const QRect frame = *probe.outerFrame(pad->window());
        if (!waitUntil([&] { return app.windowCovering(probe, frame).has_value(); }, bound, appRunning)) {
            ADD_FAILURE() << "no shield over the ruled application" << failureContext();
            return nullptr;
        }
        return pad;
    }

    // The pad (an application the person installed) under a rule of its own, blocked (and
    // monitored, when asked), as the person set it on another device; the next launch fetches
    // it. The rule's id, which its reports name.
    std::string ruleForThePad(bool monitored = false)
    {
        writeDesktopEntry(QStringLiteral("qst-e2e-pad"),
            "[Desktop Entry]\nType=Application\nName=E2E Pad\nStartupWMClass=QstE2ePad\nExec=/opt/qst-e2e/pad\n");
        return ruleFor("E2E Pad", Json::array({ "E2E Pad" }), Json::array(), monitored);
    }

    // A rule of its own named `name` on these applications and websites, blocked always (and
    // monitored, when asked), as the person set it on another device; the next launch fetches
    // it. The rule's id, which its reports name.
    std::string ruleFor(const std::string& name, const Json& appNames, const Json& siteUrls, bool monitored = false)
    {
        storeDemoSession();
        const auto added = serviceCall("POST", "/trigger-blocks/add-trigger-block",
            Json { { "triggers",
                       Json::array({ Json { { "name", name }, { "appNames", appNames }, { "siteUrls", siteUrls },
                           { "siteUrlAliases", Json::array() }, { "appNameAliases", Json::array() } } }) },
                { "howLong", 0 }, { "situation", "openApps" }, { "timeframe", "anytime" },
                { "timeIntervals", Json::array() } });
        EXPECT_EQ(added.status, 201) << added.body;
        if (added.status != 201) {
            return {};
        }
        const Json rule = Json::parse(added.body).at(0);
        Json switches { { "blocking", true } };
        if (monitored) {
            switches["monitoring"] = true;
        }
        const auto switched = serviceCall("PATCH",
            "/trigger-blocker/custom/trigger/appsAndWebsites/" + rule.at("_id").get<std::string>() + "/"
                + rule.at("trigger").at("trigger").at("_id").get<std::string>(),
            switches);
        EXPECT_LT(switched.status, 300) << switched.body;
        return rule.at("_id").get<std::string>();
    }

    // The Safe Wall as the person set it on another device (signed in there).
    void setSafeWall(const std::string& unlockRule, int waitMinutes)
    {
        storeDemoSession();
        const auto answer = serviceCall("PATCH", "/trigger-blocker/configs",
            Json { { "safeWall", Json { { "unlockRule", unlockRule }, { "waitTime", waitMinutes } } } });
        ASSERT_LT(answer.status, 300) << answer.body;
    }

    // Finds a showing control by role and name (in the window of that name when one is given),
    // waiting for it, and presses it.
    void press(const QString& role, const QString& name, const QString& window = {})
    {
        const auto element = driver->waitFor(role, name, kHangBound, window);
        ASSERT_TRUE(element) << "no " << role.toStdString() << " \"" << name.toStdString() << "\"" << failureContext();
        ASSERT_TRUE(driver->press(*element)) << driver->lastError().toStdString();
    }

    // Signs in on the sign-in window with `email` (the demo account's address unless given) and
    // `password`.
    void signInThroughTheForm(const QString& password,
        const QString& email = QString::fromLatin1(dev::DevServiceOptions::kDefaultEmail.data()))
    {
        ASSERT_NO_FATAL_FAILURE(fillInTheSignInForm(password, email));
        press(kButton, QStringLiteral("Login"));
    }

    // Types `email` (the demo account's address unless given) and `password` into the sign-in
    // window. The masked password field is found in the group its caption names, as a screen reader
    // announces it.
    void fillInTheSignInForm(const QString& password,
        const QString& email = QString::fromLatin1(dev::DevServiceOptions::kDefaultEmail.data()))
    {
        typeInto(QStringLiteral("text"), QStringLiteral("Email"), email);
        std::optional<AtSpiUiDriver::Element> field;
        waitUntil(
            [&] {
                return (field = driver->findWithin(QStringLiteral("Password"), QStringLiteral("text"))).has_value();
            },
            kHangBound);
        ASSERT_TRUE(field) << "no field in a group named \"Password\"" << failureContext();
        ASSERT_TRUE(driver->type(*field, password)) << driver->lastError().toStdString();
    }

    // The gate's partner road: the demo partner, a reason, sent.
    void askThePartner(const QString& reason)
    {
        press(kRadio, QStringLiteral("Pat Partner"));
        press(kButton, QStringLiteral("Continue"));
        typeInto(QStringLiteral("text"), QStringLiteral("Write the reason for your request"), reason);
        press(kButton, QStringLiteral("Confirm"));
        press(kButton, QStringLiteral("Okay"));
    }

    // You > Quellstay > Logout: the gate opens.
    void askToLogOut()
    {
        press(kTab, QStringLiteral("You"));
        press(kTab, QStringLiteral("Quellstay"));
        press(kButton, QStringLiteral("Logout"));
    }

    // The partner approves the log-out that waits for them; the header's refresh looks for it.
    void logOutThroughThePartner()
    {
        askToLogOut();
        askThePartner(QStringLiteral("Taking a break"));
        decideTheOnlyWaitingRequest(true);
        press(kButton, QStringLiteral("Refresh"));
        ASSERT_TRUE(waitUntil([&] { return windowShown(kWelcomeTitle); }, kWindowBound, appRunning))
            << failureContext();
    }

    // The centre on the screen of `element`, a control of the window titled `window`: its place
    // from the accessibility bus, relative to its window's, scaled to the window's size on the X
    // server.
    std::optional<QPoint> onScreen(const AtSpiUiDriver::Element& element, const QString& window)
    {
        const auto frame = driver->find(QStringLiteral("frame"), window);
        const auto xWindow = app.windowTitled(probe, window);
        if (!frame || !xWindow) {
            return std::nullopt;
        }
        const auto box = driver->extents(element);
        const auto frameBox = driver->extents(*frame);
        const auto drawn = probe.rectangle(*xWindow);
        if (!box || !frameBox || !drawn || frameBox->isEmpty()) {
            return std::nullopt;
        }
        const double scale = double(drawn->width()) / frameBox->width();
        return drawn->topLeft() + (QPointF(box->center() - frameBox->topLeft()) * scale).toPoint();
    }

    // The partner decides the one request that waits.
    void decideTheOnlyWaitingRequest(bool approved)
    {
        const std::vector<std::string> waiting = model.waitingRestrictRequests();
        ASSERT_EQ(waiting.size(), 1u);
        ASSERT_TRUE(model.decideRestrictRequest(waiting.front().substr(0, waiting.front().find(' ')), approved));
    }

    // Types into a showing field found by role and name.
    void typeInto(const QString& role, const QString& name, const QString& text)
    {
        const auto element = driver->waitFor(role, name);
        ASSERT_TRUE(element) << "no " << role.toStdString() << " \"" << name.toStdString() << "\"" << failureContext();
        ASSERT_TRUE(driver->type(*element, text)) << driver->lastError().toStdString();
    }

    // An application the person installed: its desktop entry, where the application reads
    // them. Before launch().
    void writeDesktopEntry(const QString& id, const QByteArray& text)
    {
        const QString folder = app.dataHome() + QStringLiteral("/applications");
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/") + id + QStringLiteral(".desktop"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Starts the application; its interface is published on the accessibility bus whatever the
    // bus's switch says, as for a person who uses a screen reader.
    void launch()
    {
        app.setEnvironmentValue(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        ASSERT_TRUE(app.start(baseUrl()));
        driver = std::make_unique<AtSpiUiDriver>(app.pid());
    }

    // Starts the application signed in with the demo account and the accessibility bus on, up to
    // its main window and the protection data that the window fetches once it is open (the last
    // of which is the interventions).
    void launchSignedIn()
    {
        ASSERT_TRUE(AccessibilityBusSwitch::set(true));
        storeDemoSession();
        const std::size_t fetched = requestsTo("GET", "/intervention").size();
        launch();
        ASSERT_TRUE(waitUntil([&] { return windowShown(kMainTitle); }, kWindowBound, appRunning)) << failureContext();
        ASSERT_TRUE(
            waitUntil([&] { return requestsTo("GET", "/intervention").size() > fetched; }, kWindowBound, appRunning))
            << failureContext();
    }

    // From the main window: the Blocker tab's rule wizard, a rule of `kind` ("Keywords",
    // "Websites or Apps") chosen, on its next page.
    void openTheRuleWizard(const QString& kind)
    {
        press(kTab, QStringLiteral("Block & Monitor"));
        press(kTab, QStringLiteral("Custom"));
        press(kButton, QStringLiteral("Add rule"));
        press(kRadio, kind);
        press(kButton, QStringLiteral("Next"));
    }

    // Whether the application still runs: a wait for what it shows ends as soon as it has ended.
    const std::function<bool()> appRunning = [this] { return app.isRunning(); };

    bool windowShown(const QString& title) { return app.windowTitled(probe, title).has_value(); }

    // The element with the keyboard focus (in the window named `window`, when one is given), as the
    // bus reports it: the innermost of those that say they have it (a pane that holds the focused
    // control may say so too). None when none has it.
    std::optional<AtSpiUiDriver::Element> focusedElement(const QString& window = {})
    {
        std::optional<AtSpiUiDriver::Element> found;
        for (const AtSpiUiDriver::Element& element : driver->elements()) {
            if ((window.isEmpty() || element.window == window) && atspi::hasState(element.states, atspi::stateFocused)
                && element.showing() && (!found || element.depth >= found->depth)) {
                found = element;
            }
        }
        return found;
    }

    // The name of the element with the keyboard focus in the window named `window`; empty when none
    // has it.
    QString focusedIn(const QString& window)
    {
        const auto found = focusedElement(window);
        return found ? found->name : QString();
    }

    // Presses Tab, as a person walks a page, and waits until the focus has left `before`, the
    // element that had it, for `bound` at most: the element that has it then (in the window named
    // `window`, when one is given).
    std::optional<AtSpiUiDriver::Element> tabFrom(const std::optional<AtSpiUiDriver::Element>& before,
        const QString& window = {}, std::chrono::milliseconds bound = kFocusMoveBound)
    {
        EXPECT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Tab") }));
        std::optional<AtSpiUiDriver::Element> now;
        waitUntil(
            [&] {
                now = focusedElement(window);
                return now && (!before || now->path != before->path || now->name != before->name);
            },
            bound, appRunning);
        return now;
    }

    // How long a Tab may take to move the focus on a busy machine; it moves it within a fraction of
    // a second, and a walk that waits longer goes on with the next press as if it had.
    static constexpr std::chrono::seconds kFocusMoveBound { 5 };
    // The first Tab on a page whose first control has the focus undrawn, as a new page gives it
    // (TKWindow), draws the ring there and moves nothing: the first press of a walk waits for a
    // move only this long.
    static constexpr std::chrono::milliseconds kFirstTabBound { 1000 };

    // How the pictures of the window titled `title` differ from its own (the X server's GetImage on
    // the window): the shares of its opaque pixels (not the clear corners of a rounded page) whose
    // colour is another on the screen (the X server's memory of the screen, what a monitor shows)
    // and in a picture of the root window over it (GetImage on the root: what screenshots and
    // screen sharing read). The server keeps a window with an alpha channel apart from the screen
    // when no compositing manager runs; an opaque one it draws on the screen itself.
    struct Differences {
        double onScreen = 0;
        double inRootPicture = 0;
    };

    // None without such a window or pictures.
    std::optional<Differences> shownOtherwiseThanDrawn(const QString& title)
    {
        const auto window = app.windowTitled(probe, title);
        const auto placed = window ? probe.rectangle(*window) : std::nullopt;
        const auto screen = probe.rectangle(probe.root());
        if (!placed || !screen) {
            return std::nullopt;
        }
        const QRect visible = placed->intersected(*screen);
        if (visible.isEmpty()) {
            return std::nullopt;
        }
        const QImage own = probe.picture(*window, visible.translated(-placed->topLeft()));
        const QImage shown = X11Probe::screenMemory(visible);
        const QImage root = probe.picture(probe.root(), visible);
        if (own.isNull() || shown.isNull() || root.isNull()) {
            return std::nullopt;
        }
        const auto near = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2
                && std::abs(qBlue(a) - qBlue(b)) <= 2;
        };
        long opaque = 0;
        long differingOnScreen = 0;
        long differingInRoot = 0;
        for (int y = 0; y < own.height(); ++y) {
            for (int x = 0; x < own.width(); ++x) {
                const QRgb drawn = own.pixel(x, y);
                if (qAlpha(drawn) != 255) {
                    continue;
                }
                ++opaque;
                differingOnScreen += near(drawn, shown.pixel(x, y)) ? 0 : 1;
                differingInRoot += near(drawn, root.pixel(x, y)) ? 0 : 1;
            }
        }
        if (opaque == 0) {
            return std::nullopt;
        }
        return Differences { double(differingOnScreen) / double(opaque), double(differingInRoot) / double(opaque) };
    }

    // Whether the screen, and a picture of the root window, show the window titled `title` as it
    // drew itself (but for a few per cent: a caret that blinks, a frame on its way).
    bool shownAsDrawn(const QString& title)
    {
        const auto differing = shownOtherwiseThanDrawn(title);
        return differing && differing->onScreen <= 0.03 && differing->inRootPicture <= 0.03;
    }

    // What the screen and a picture of the root show of the window titled `title` next to its own
    // picture, for a failure.
    std::string shownAgainstDrawn(const QString& title)
    {
        const auto differing = shownOtherwiseThanDrawn(title);
        return "\"" + title.toStdString() + "\": "
            + (differing ? std::to_string(int(differing->onScreen * 100)) + "% of it on the screen and "
                        + std::to_string(int(differing->inRootPicture * 100))
                        + "% in a picture of the root differ from its own picture"
                         : std::string("no pictures of it (is $QST_SCREEN_MEMORY set?)"));
    }

    // Requests that reached the service with this method and path.
    std::vector<dev::LoopbackService::Request> requestsTo(const std::string& method, const std::string& path) const
    {
        std::vector<dev::LoopbackService::Request> found;
        for (const auto& log : requestLogs) {
            for (const auto& request : log) {
                if (request.method == method && request.path == path) {
                    found.push_back(request);
                }
            }
        }
        if (server) {
            for (const auto& request : server->requests()) {
                if (request.method == method && request.path == path) {
                    found.push_back(request);
                }
            }
        }
        return found;
    }

    // Whether a request with this method and path that holds `text` reached the service.
    bool sentWith(const std::string& method, const std::string& path, const std::string& text) const
    {
        const auto sent = requestsTo(method, path);
        return std::any_of(sent.begin(), sent.end(),
            [&](const dev::LoopbackService::Request& request) { return request.body.find(text) != std::string::npos; });
    }

    std::string failureContext()
    {
        std::string paths;
        for (const auto& log : requestLogs) {
            for (const auto& request : log) {
                paths += request.method + " " + request.path + "\n";
            }
        }
        if (server) {
            for (const auto& request : server->requests()) {
                paths += request.method + " " + request.path + "\n";
            }
        }
        return "\nrequests:\n" + paths + "\nlog:\n" + app.logText().toStdString()
            + (driver ? "\ninterface:\n" + driver->dump().toStdString() : std::string());
    }

    X11Probe probe;
    dev::DevServiceModel model { std::string(dev::DevServiceOptions::kDefaultEmail),
        std::string(dev::DevServiceOptions::kDefaultPassword) };
    std::unique_ptr<dev::LoopbackService> server;
    std::vector<std::vector<dev::LoopbackService::Request>> requestLogs;
    int port = 0;
    QuellstayProcess app { QStringLiteral(QST_APP_BINARY) };
    // The session in the keyring of the application's data folder.
    KeychainRepository keychain = app.keychain();
    std::unique_ptr<AtSpiUiDriver> driver;
    std::string token;
    std::optional<bool> savedAccessibility;
};

// A scenario driven through the X server's input, as a person's keys and pointer: skipped where
// xdotool is missing.
class XInputScenario : public Scenario {
protected:
    void SetUp() override
    {
        if (!xdotoolInstalled()) {
            GTEST_SKIP() << "xdotool is not installed (scripts/install-deps)";
        }
        Scenario::SetUp();
    }
};

} // namespace qst::test
