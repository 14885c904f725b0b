#pragma once

// A real browser for tests on the X server that scripts/test starts: Firefox ESR or Chromium
// from Debian's packages, with a throw-away profile, every host name resolved to 127.0.0.1 (so
// that pages of the fake service are reached under names such as news.test, and nothing leaves
// the machine), first-run pages, updates, sync and background fetching turned off. Ended with
// the object, with every process it started.
//
// What each needs to publish its tree on the accessibility bus (checked on Firefox ESR 153 and
// Chromium 156):
//  - Firefox: the bus's "IsEnabled" switched on, before or after its start; GNOME_ACCESSIBILITY=1
//    would force it. Its tree shows up a few seconds after its window.
//  - Chromium: the bus's "IsEnabled" on when it starts (it does not look again later), and then a
//    client that asks for the application's attributes; --force-renderer-accessibility would
//    publish the pages at once. Running as root needs --no-sandbox, and on a session with a
//    keyring --password-store=basic, or a keyring prompt holds up every page.
//
// The shape of their trees, as seen there, is written down in AtSpiBrowserAccess.h.
//
// Header-only; the test program links QSTPlatform for the accessibility bus helpers.

#include "Async.h"

#include "QSTPlatform/linux/AtSpiProtocol.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

namespace qst::test {

class TestBrowser {
public:
    enum class Kind { firefox, chromium };

    static QString programName(Kind kind)
    {
        return kind == Kind::firefox ? QStringLiteral("firefox-esr") : QStringLiteral("chromium");
    }
    // The desktop id of the browser's Debian package.
    static QString desktopId(Kind kind) { return programName(kind); }
    static QString applicationName(Kind kind)
    {
        return kind == Kind::firefox ? QStringLiteral("Firefox") : QStringLiteral("Chromium");
    }
    static bool isInstalled(Kind kind) { return !QStandardPaths::findExecutable(programName(kind)).isEmpty(); }

    explicit TestBrowser(Kind kind) : kind_(kind) { }

    ~TestBrowser() { stop(); }

    TestBrowser(const TestBrowser&) = delete;
    TestBrowser& operator=(const TestBrowser&) = delete;

    // Starts the browser with one tab per address, the first one active.
    bool start(const QStringList& addresses)
    {
        if (!profile_.isValid()) {
            return false;
        }
        QStringList arguments;
        if (kind_ == Kind::firefox) {
            QFile prefs(profile_.filePath(QStringLiteral("user.js")));
            if (!prefs.open(QIODevice::WriteOnly)) {
                return false;
            }
            prefs.write(firefoxPreferences);
            prefs.close();
            arguments << QStringLiteral("--profile") << profile_.path() << QStringLiteral("--no-remote")
                      << QStringLiteral("--new-instance");
        } else {
            arguments << QStringLiteral("--no-sandbox") << (QStringLiteral("--user-data-dir=") + profile_.path())
                      << QStringLiteral("--no-first-run") << QStringLiteral("--no-default-browser-check")
                      << QStringLiteral("--disable-gpu") << QStringLiteral("--password-store=basic")
                      << QStringLiteral("--disable-background-networking")
                      << QStringLiteral("--disable-component-update") << QStringLiteral("--disable-sync")
                      << QStringLiteral("--disable-default-apps") << QStringLiteral("--disable-dev-shm-usage")
                      << QStringLiteral("--disable-features=HttpsUpgrades,Translate,MediaRouter")
                      << QStringLiteral("--host-resolver-rules=MAP * 127.0.0.1");
        }
        arguments << addresses;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
        environment.remove(QStringLiteral("GNOME_ACCESSIBILITY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process_.setProcessEnvironment(environment);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.setChildProcessModifier([] { ::setsid(); });
        process_.start(programName(kind_), arguments);
        return process_.waitForStarted(20'000);
    }

    // Ends the browser, as a person who quits it; its profile stays for the next start().
    void stop()
    {
        if (process_.state() == QProcess::NotRunning) {
            return;
        }
        // The browser leads a process group of its own: its helper processes end with it.
        const pid_t group = pid_t(process_.processId());
        ::kill(-group, SIGTERM);
        if (!process_.waitForFinished(10'000)) {
            ::kill(-group, SIGKILL);
            process_.waitForFinished(10'000);
        }
    }

    qint64 pid() const { return process_.processId(); }
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }

    // The names and states of the browser's tabs, front window first, as the accessibility bus
    // shows them; none while it shows none.
    struct Tab {
        QString server;
        QString path;
        QString name;
        bool selected = false;
    };
    std::optional<QList<Tab>> tabs()
    {
        QDBusConnection* bus = bus_.get();
        if (!bus) {
            return std::nullopt;
        }
        const std::optional<QString> server = serverOf(*bus);
        if (!server) {
            return std::nullopt;
        }
        // Every page tab of the application, in tree order.
        const auto elements = find(*bus, *server, atspi::rolePageTab, false);
        if (!elements || elements->isEmpty()) {
            return std::nullopt;
        }
        QList<Tab> list;
        for (const AccessibilityElement& element : *elements) {
            const QDBusMessage name = callOn(*bus, element.server, element.path, atspi::propertiesInterface,
                QStringLiteral("Get"), { atspi::accessibleInterface, QStringLiteral("Name") });
            const QDBusMessage states
                = callOn(*bus, element.server, element.path, atspi::accessibleInterface, QStringLiteral("GetState"));
            const auto bits = atspi::stateSet(states);
            list.append({ element.server, element.path, atspi::stringVariant(name).value_or(QString()),
                bits && atspi::hasState(*bits, atspi::stateSelected) });
        }
        return list;
    }

    // Makes the tab whose name starts with `title` the active one, as a click on it does.
    bool switchTo(const QString& title)
    {
        const auto list = tabs();
        QDBusConnection* bus = bus_.get();
        if (!list || !bus) {
            return false;
        }
        for (const Tab& tab : *list) {
            if (tab.name.startsWith(title)) {
                const QDBusMessage done = callOn(
                    *bus, tab.server, tab.path, atspi::actionInterface, QStringLiteral("DoAction"), { qint32(0) });
                return done.type() == QDBusMessage::ReplyMessage;
            }
        }
        return false;
    }

    // Follows the link named `name` in the page of the selected tab, as a click on it does; false
    // while there is no such link to follow yet. (Firefox opens no new tab for it while its window
    // is not the active one.) The page is the one shown under the tab's title: the page of a tab
    // just left may still say that it is shown.
    bool followLink(const QString& name)
    {
        QDBusConnection* bus = bus_.get();
        const std::optional<QString> server = bus ? serverOf(*bus) : std::nullopt;
        const auto list = server ? tabs() : std::nullopt;
        const auto selected = list
            ? std::find_if(list->cbegin(), list->cend(), [](const Tab& tab) { return tab.selected; })
            : QList<Tab>::const_iterator();
        const auto pages = server ? find(*bus, *server, atspi::roleDocumentWeb, true) : std::nullopt;
        if (!list || selected == list->cend() || !pages) {
            return false;
        }
        const auto page = std::find_if(pages->cbegin(), pages->cend(), [&](const AccessibilityElement& page) {
            const QDBusMessage title = callOn(*bus, page.server, page.path, atspi::propertiesInterface,
                QStringLiteral("Get"), { atspi::accessibleInterface, QStringLiteral("Name") });
            return atspi::stringVariant(title) == selected->name.section(QStringLiteral(" - "), 0, 0);
        });
        if (page == pages->cend()) {
            return false;
        }
        for (const AccessibilityElement& link :
            find(*bus, page->server, atspi::roleLink, true, page->path).value_or(QList<AccessibilityElement> {})) {
            const QDBusMessage text = callOn(*bus, link.server, link.path, atspi::propertiesInterface,
                QStringLiteral("Get"), { atspi::accessibleInterface, QStringLiteral("Name") });
            // Firefox lists a link's action a moment after the link: an action asked for before
            // does nothing, though it answers that it was done.
            const QDBusMessage actions = callOn(*bus, link.server, link.path, atspi::propertiesInterface,
                QStringLiteral("Get"), { atspi::actionInterface, QStringLiteral("NActions") });
            const std::optional<QDBusVariant> count = atspi::single<QDBusVariant>(actions, "v");
            if (atspi::stringVariant(text) == name && count && count->variant().toInt() > 0) {
                const QDBusMessage done = callOn(
                    *bus, link.server, link.path, atspi::actionInterface, QStringLiteral("DoAction"), { qint32(0) });
                return atspi::single<bool>(done, "b").value_or(false);
            }
        }
        return false;
    }

    // Whether the browser publishes the page of its selected tab: the page shown has an address and
    // the tab's title. Chromium publishes its pages once it has been asked for its tree (asked here),
    // and not a page it has not drawn yet while its window is covered.
    bool publishesItsPage()
    {
        QDBusConnection* bus = bus_.get();
        const std::optional<QString> server = bus ? serverOf(*bus) : std::nullopt;
        if (!server) {
            return false;
        }
        callOn(*bus, *server, atspi::rootPath, atspi::accessibleInterface, QStringLiteral("GetAttributes"));
        const auto list = tabs();
        const auto selected = list
            ? std::find_if(list->cbegin(), list->cend(), [](const Tab& tab) { return tab.selected; })
            : QList<Tab>::const_iterator();
        const auto pages = find(*bus, *server, atspi::roleDocumentWeb, true);
        if (!list || selected == list->cend() || !pages || pages->isEmpty()) {
            return false;
        }
        const AccessibilityElement& page = pages->constFirst();
        const QDBusMessage title = callOn(*bus, page.server, page.path, atspi::propertiesInterface,
            QStringLiteral("Get"), { atspi::accessibleInterface, QStringLiteral("Name") });
        const auto attributes = atspi::stringMap(
            callOn(*bus, page.server, page.path, atspi::documentInterface, QStringLiteral("GetAttributes")));
        return attributes
            && !(attributes->value(QStringLiteral("DocURL")) + attributes->value(QStringLiteral("URI"))).isEmpty()
            && atspi::stringVariant(title) == selected->name.section(QStringLiteral(" - "), 0, 0);
    }

    // Whether the browser publishes a page at `address`, shown or not, and with `text` among the
    // texts of its elements when given (a page's elements may come a moment after the page).
    // Firefox publishes the page of a tab in the background too, a moment after the tab shows the
    // page's title.
    bool publishesPageAt(const QString& address, const QString& text = QString())
    {
        QDBusConnection* bus = bus_.get();
        const std::optional<QString> server = bus ? serverOf(*bus) : std::nullopt;
        const auto pages = server ? find(*bus, *server, atspi::roleDocumentWeb, false) : std::nullopt;
        if (!pages) {
            return false;
        }
        return std::any_of(pages->cbegin(), pages->cend(), [&](const AccessibilityElement& page) {
            const auto attributes = atspi::stringMap(
                callOn(*bus, page.server, page.path, atspi::documentInterface, QStringLiteral("GetAttributes")));
            return attributes
                && (attributes->value(QStringLiteral("DocURL")) == address
                    || attributes->value(QStringLiteral("URI")) == address)
                && (text.isEmpty() || holdsText(*bus, page, text, 8));
        });
    }

    // The address of the page that Firefox relates tab `index` (in tree order) to, through the panel
    // that holds it, as the browser access reads a tab in the background: the first page inside
    // the panel; none while the tab is related to no page with an address.
    std::optional<QString> relatedPageAddress(int index)
    {
        QDBusConnection* bus = bus_.get();
        const auto list = tabs();
        if (!bus || !list || index < 0 || index >= list->size()) {
            return std::nullopt;
        }
        const Tab& tab = list->at(index);
        const QDBusMessage relations
            = callOn(*bus, tab.server, tab.path, atspi::accessibleInterface, QStringLiteral("GetRelationSet"));
        for (const AccessibilityElement& target : relationTargets(relations)) {
            const auto pages = find(*bus, target.server, atspi::roleDocumentWeb, false, target.path);
            if (!pages || pages->isEmpty()) {
                continue;
            }
            const AccessibilityElement& page = pages->constFirst();
            const auto attributes = atspi::stringMap(
                callOn(*bus, page.server, page.path, atspi::documentInterface, QStringLiteral("GetAttributes")));
            const QString address = attributes ? attributes->value(QStringLiteral("DocURL")) : QString();
            if (!address.isEmpty()) {
                return address;
            }
        }
        return std::nullopt;
    }

    // Whether an address bar of the browser (one per window) holds `text`, as the person typed it.
    bool addressBarHolds(const QString& text)
    {
        QDBusConnection* bus = bus_.get();
        const std::optional<QString> server = bus ? serverOf(*bus) : std::nullopt;
        // Chromium's is an entry, Firefox's a combo box.
        QList<AccessibilityElement> entries;
        for (const quint32 role : { atspi::roleEntry, atspi::roleComboBox }) {
            entries += server ? find(*bus, *server, role, false).value_or(QList<AccessibilityElement> {})
                              : QList<AccessibilityElement> {};
        }
        return std::any_of(entries.cbegin(), entries.cend(), [&](const AccessibilityElement& entry) {
            const auto marks = atspi::stringMap(
                callOn(*bus, entry.server, entry.path, atspi::accessibleInterface, QStringLiteral("GetAttributes")));
            if (!marks
                || (marks->value(QStringLiteral("id")) != QLatin1String("urlbar-input")
                    && marks->value(QStringLiteral("class")) != QLatin1String("OmniboxViewViews"))) {
                return false;
            }
            const QDBusMessage shown = callOn(*bus, entry.server, entry.path, atspi::textInterface,
                QStringLiteral("GetText"), { qint32(0), qint32(-1) });
            return atspi::single<QString>(shown, "s") == text;
        });
    }

    // The names of the tabs, without the suffixes Chromium adds to some ("Title - Memory usage -
    // 22 MB"); none while the browser shows none.
    std::optional<QStringList> tabNames()
    {
        const auto list = tabs();
        if (!list) {
            return std::nullopt;
        }
        QStringList names;
        for (const Tab& tab : *list) {
            names.append(tab.name.section(QStringLiteral(" - "), 0, 0));
        }
        return names;
    }

private:
    static QDBusMessage callOn(QDBusConnection& bus, const QString& server, const QString& path,
        const QString& interface, const QString& member, const QVariantList& arguments = {})
    {
        QDBusMessage request = QDBusMessage::createMethodCall(server, path, interface, member);
        request.setArguments(arguments);
        return bus.call(request, QDBus::Block, 5000);
    }

    // Whether the text of `element` or of an element under it, down to `depth`, holds `text`.
    static bool holdsText(QDBusConnection& bus, const AccessibilityElement& element, const QString& text, int depth)
    {
        const QDBusMessage own = callOn(bus, element.server, element.path, atspi::textInterface,
            QStringLiteral("GetText"), { qint32(0), qint32(-1) });
        if (atspi::single<QString>(own, "s").value_or(QString()).contains(text)) {
            return true;
        }
        const auto children = depth > 0
            ? atspi::elementList(
                callOn(bus, element.server, element.path, atspi::accessibleInterface, QStringLiteral("GetChildren")),
                1000)
            : std::nullopt;
        return children && std::any_of(children->cbegin(), children->cend(), [&](const AccessibilityElement& child) {
            return holdsText(bus, child, text, depth - 1);
        });
    }

    // The targets of every relation of a GetRelationSet answer ("a(ua(so))").
    static QList<AccessibilityElement> relationTargets(const QDBusMessage& reply)
    {
        QList<AccessibilityElement> targets;
        if (reply.signature() != QLatin1String("a(ua(so))") || reply.arguments().size() != 1) {
            return targets;
        }
        const QDBusArgument relations = reply.arguments().constFirst().value<QDBusArgument>();
        relations.beginArray();
        while (!relations.atEnd()) {
            uint type = 0;
            relations.beginStructure();
            relations >> type;
            relations.beginArray();
            while (!relations.atEnd()) {
                QString server;
                QDBusObjectPath path;
                relations.beginStructure();
                relations >> server >> path;
                relations.endStructure();
                targets.append({ server, path.path() });
            }
            relations.endArray();
            relations.endStructure();
        }
        relations.endArray();
        return targets;
    }

    // The elements of the application with `role` (and showing, when asked), in tree order; only
    // those inside the element at `within`, when given.
    std::optional<QList<AccessibilityElement>> find(
        QDBusConnection& bus, const QString& server, quint32 role, bool showing, const QString& within = QString())
    {
        QList<qint32> roles { 0, 0, 0, 0 };
        roles[role / 32] = qint32(1u << (role % 32));
        QDBusArgument rule;
        rule.beginStructure();
        rule << QList<qint32> { showing ? qint32(1u << atspi::stateShowing) : 0, 0 } << qint32(1)
             << QMap<QString, QString>() << qint32(1) << roles << qint32(2) << QStringList() << qint32(1) << false;
        rule.endStructure();
        const QDBusMessage found = callOn(bus, server, within.isEmpty() ? atspi::rootPath : within,
            atspi::collectionInterface, QStringLiteral("GetMatches"),
            { QVariant::fromValue(rule), QVariant::fromValue(quint32(1)), QVariant::fromValue(qint32(0)),
                QVariant::fromValue(true) });
        return atspi::elementList(found, 1000);
    }

    std::optional<QString> serverOf(QDBusConnection& bus)
    {
        const QDBusMessage listed = callOn(
            bus, atspi::registryService, atspi::rootPath, atspi::accessibleInterface, QStringLiteral("GetChildren"));
        for (const AccessibilityElement& application :
            atspi::elementList(listed, 1000).value_or(QList<AccessibilityElement> {})) {
            const QDBusMessage owner = callOn(bus, atspi::busService, atspi::busPath, atspi::busService,
                QStringLiteral("GetConnectionUnixProcessID"), { application.server });
            if (atspi::single<uint>(owner, "u") == uint(pid())) {
                return application.server;
            }
        }
        return std::nullopt;
    }

    static constexpr const char* firefoxPreferences = R"(user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.startup.page", 0);
user_pref("startup.homepage_welcome_url", "");
user_pref("startup.homepage_welcome_url.additional", "");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.newtabpage.enabled", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("toolkit.telemetry.enabled", false);
user_pref("app.update.enabled", false);
user_pref("app.normandy.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("extensions.getAddons.cache.enabled", false);
user_pref("browser.search.update", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("browser.safebrowsing.downloads.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("network.prefetch-next", false);
user_pref("network.dns.disablePrefetch", true);
user_pref("network.dns.forceResolve", "127.0.0.1");
user_pref("network.proxy.type", 0);
user_pref("dom.security.https_first", false);
user_pref("dom.security.https_only_mode", false);
user_pref("browser.fixup.alternate.enabled", false);
)";

    Kind kind_;
    QTemporaryDir profile_;
    QProcess process_;
    atspi::Connection bus_ { Clock::system(), QStringLiteral("the test browser cannot be looked at") };
};

} // namespace qst::test
