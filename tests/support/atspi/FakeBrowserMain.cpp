// A browser as the browser access meets it on the accessibility bus, for its tests: a window on
// the X server and a tree of Firefox's or Chromium's shape (as AtSpiBrowserAccess.h describes
// them), with the registry's list of applications beside it, served on the session bus it is
// given (a bus of the test's own, which the access under test takes for the accessibility bus).
// Its tabs are selected and closed by their own actions, as the browser's are, and it answers as
// a real browser does at its worst moments when the scenario asks.
//
//   qst_fake_browser '<scenario>'
//
// The scenario is a JSON object:
//   "tree"       "gecko" (Firefox) or "chromium"
//   "tabs"       the tabs in order, each { "title": …, "address": …, "related": true, false or
//                "untilClose" (Firefox relates the tab to the panel that holds its page, or does
//                only until a tab closes; default true), "loaded": bool (the page publishes its
//                address; default true), "text": what a paragraph of the page says (default none),
//                "frames": the frames in the page, each { "address": …, "text": …, "showing": bool
//                (its document says that it is shown; default true), "frames": the frames in it },
//                "attached": false (the frames hold no document yet, until told "attach": the page's,
//                and Firefox's tab's; default true) }
//   "selected"   the index of the selected tab (default 0)
//   "bar"        what the address bar holds, as if typed (default: the selected tab's address,
//                as the browser shows it)
//   "editing"    the address bar has the keyboard focus, as while the person types (default false)
//   "extents"    [x, y, width, height]: the extents the window's frame gives, whatever its window's
//                bounds (default: those bounds)
//   "behind"     { "title": …, "address": … }: another window of the browser, of the same bounds,
//                shown first and so behind, whose frame shows only that page
//   "active"     which frames the browser marks active: "front" (the window shown last, default),
//                "behind", "both" or "none"
//   "covered"    nothing in the window says that it is shown, as under a shield (default false)
//   "linger"     a tab that closes leaves its page in place, still saying that it is shown, and
//                the page of the tab selected in its place does not say so yet (default false)
//   "closedListed" "defunct" or "gone": a tab that closes stays listed, with its page, where the
//                tree listed them, and both say that they are defunct ("defunct", as Firefox's do
//                for a moment) or answer as gone ("gone", as a list kept from before the close
//                holds them); by default a tab that closes leaves the tree
//   "selectAfter"  { "element": e, "member": m, "times": n, "tab": i }: tab i is selected (as by
//                the person) right after element e ("tab1", "tablist", …) has answered m for the
//                n-th time
//   "log"        prints "asked <member> <path>" for every question it is asked, as it takes it
//                (default false)
//   "lateAnswer" { "element": e, "member": m, "times": n, "after": ms, "andLater": b }: the n-th
//                answer of element e to m is sent ms milliseconds late, as from a browser busy for
//                a moment; with "andLater" true, every later one too, as from a browser that hangs
//   "slow"       every answer is sent this many milliseconds late, as from a browser just started on a
//                busy machine, busy with its first reads (default 0: in time)
//
// Every frame is named as its X window is titled: the title of its page, then the browser's name.
//
// Prints "ready <its connection's name>" once its window is shown and its tree is served, and
// "closed <title>" whenever a tab closes, and "late <member>" whenever it holds an answer back. Takes what the person
// does next as lines on its standard input, each a JSON object of "bar" (text typed into the address bar; null: the
// browser shows the selected tab's address again), "editing", "selected" and "slow" as above, "attach" (the index of a
// tab whose frames come to hold their documents, without a word of it), or "navigate" (the selected tab goes to
// another page: { "address": …, "title": … (default: the same title), "loaded": … }, a page element of its own), and
// prints "applied" once the tree shows it. Tab i's close button is the element /org/a11y/atspi/accessible/close<i>.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRasterWindow>
#include <QRect>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

struct Reference {
    QString service;
    QDBusObjectPath path;
};

struct Relation {
    uint type = 0;
    QList<Reference> targets;
};

struct Extents {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

} // namespace

Q_DECLARE_METATYPE(Reference)
Q_DECLARE_METATYPE(Relation)
Q_DECLARE_METATYPE(Extents)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const Reference& reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Reference& reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const Relation& relation)
{
    argument.beginStructure();
    argument << relation.type << relation.targets;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Relation& relation)
{
    argument.beginStructure();
    argument >> relation.type >> relation.targets;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const Extents& extents)
{
    argument.beginStructure();
    argument << extents.x << extents.y << extents.width << extents.height;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Extents& extents)
{
    argument.beginStructure();
    argument >> extents.x >> extents.y >> extents.width >> extents.height;
    argument.endStructure();
    return argument;
}

const QString pathPrefix = QStringLiteral("/org/a11y/atspi/accessible");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString registryPath = QStringLiteral("/org/a11y/atspi/registry");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");

// AT-SPI's roles, states and relations that the shapes use.
enum : quint32 {
    roleFrame = 23,
    roleInternalFrame = 28,
    rolePageTab = 37,
    rolePageTabList = 38,
    rolePanel = 39,
    rolePushButton = 43,
    roleScrollPane = 49,
    roleToolBar = 63,
    roleApplication = 75,
    roleEntry = 79,
    roleDocumentWeb = 95,
    roleStatic = 116,
};
enum : quint32 {
    stateActive = 1,
    stateDefunct = 6,
    stateFocused = 12,
    stateSelectable = 22,
    stateSelected = 23,
    stateShowing = 25,
    stateVisible = 30
};
constexpr uint relationControllerFor = 1;

quint64 bit(quint32 state)
{
    return quint64(1) << state;
}

struct Node {
    QString path;
    quint32 role = 0;
    QString name;
    QMap<QString, QString> attributes;
    // The Document interface's attributes, for pages.
    std::optional<QMap<QString, QString>> document;
    std::optional<QString> text;
    quint64 states = 0;
    Node* parent = nullptr;
    QList<Node*> children;
    QList<Node*> controls;
    // Gone from the tree: every question about it is answered with an unknown object.
    bool gone = false;
    std::function<void()> action;
};

class FakeBrowser final : public QDBusVirtualObject {
public:
    FakeBrowser(const QJsonObject& scenario, QWindow& window, QWindow& behind) : window_(window), behindWindow_(behind)
    {
        gecko_ = scenario.value(QStringLiteral("tree")).toString() != QLatin1String("chromium");
        covered_ = scenario.value(QStringLiteral("covered")).toBool();
        linger_ = scenario.value(QStringLiteral("linger")).toBool();
        closedListed_ = scenario.value(QStringLiteral("closedListed")).toString();
        editing_ = scenario.value(QStringLiteral("editing")).toBool();
        log_ = scenario.value(QStringLiteral("log")).toBool();
        slow_ = scenario.value(QStringLiteral("slow")).toInt();
        if (const QJsonArray area = scenario.value(QStringLiteral("extents")).toArray(); area.size() == 4) {
            extents_ = QRect(area.at(0).toInt(), area.at(1).toInt(), area.at(2).toInt(), area.at(3).toInt());
        }
        if (scenario.contains(QStringLiteral("bar"))) {
            typed_ = scenario.value(QStringLiteral("bar")).toString();
        }
        const QJsonObject after = scenario.value(QStringLiteral("selectAfter")).toObject();
        if (!after.isEmpty()) {
            selectAfter_ = Trigger { pathPrefix + QLatin1Char('/') + after.value(QStringLiteral("element")).toString(),
                after.value(QStringLiteral("member")).toString(), after.value(QStringLiteral("times")).toInt(),
                after.value(QStringLiteral("tab")).toInt() };
        }
        const QJsonObject late = scenario.value(QStringLiteral("lateAnswer")).toObject();
        if (!late.isEmpty()) {
            lateAnswer_ = Trigger { pathPrefix + QLatin1Char('/') + late.value(QStringLiteral("element")).toString(),
                late.value(QStringLiteral("member")).toString(), late.value(QStringLiteral("times")).toInt(), 0 };
            lateBy_ = late.value(QStringLiteral("after")).toInt();
            lateFromThenOn_ = late.value(QStringLiteral("andLater")).toBool();
        }
        selected_ = scenario.value(QStringLiteral("selected")).toInt(0);
        build(scenario.value(QStringLiteral("tabs")).toArray(), scenario.value(QStringLiteral("behind")).toObject());
        const QString active = scenario.value(QStringLiteral("active")).toString(QStringLiteral("front"));
        if (active == QLatin1String("front") || active == QLatin1String("both")) {
            frame_->states |= bit(stateActive);
        }
        if (behindFrame_ && (active == QLatin1String("behind") || active == QLatin1String("both"))) {
            behindFrame_->states |= bit(stateActive);
        }
        refresh();
    }

    // What the person does next (see the top of this file).
    void apply(const QJsonObject& change)
    {
        if (change.contains(QStringLiteral("bar"))) {
            const QJsonValue bar = change.value(QStringLiteral("bar"));
            typed_ = bar.isNull() ? std::nullopt : std::optional<QString>(bar.toString());
        }
        if (change.contains(QStringLiteral("editing"))) {
            editing_ = change.value(QStringLiteral("editing")).toBool();
        }
        if (change.contains(QStringLiteral("selected"))) {
            selected_ = change.value(QStringLiteral("selected")).toInt();
        }
        if (change.contains(QStringLiteral("attach"))) {
            const qsizetype index = change.value(QStringLiteral("attach")).toInt();
            if (index >= 0 && index < qsizetype(tabs_.size())) {
                tabs_[index].attached = true;
                for (Frame& frame : tabs_[index].frames) {
                    frame.attached = true;
                }
            }
        }
        if (change.contains(QStringLiteral("slow"))) {
            slow_ = change.value(QStringLiteral("slow")).toInt();
        }
        if (change.contains(QStringLiteral("navigate"))) {
            navigate(change.value(QStringLiteral("navigate")).toObject());
        }
        refresh();
    }

    // Whether the scenario has a window behind the browser's window.
    bool hasBehind() const { return behindFrame_ != nullptr; }

    void setService(const QString& service) { service_ = service; }

    // Told the path of an element whose name has changed, for the event that says so (the one event
    // this browser sends: its window's name follows the selected tab).
    std::function<void(const QString&)> nameChanged;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QDBusConnection bus(connection);
        if (log_) {
            std::printf("asked %s %s\n", qPrintable(message.member()), qPrintable(message.path()));
            std::fflush(stdout);
        }
        const auto found = nodes_.find(message.path());
        if (found == nodes_.end() || found->second->gone) {
            bus.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), QStringLiteral("no such element")));
            return true;
        }
        Node& node = *found->second;
        std::function<void()> then;
        const std::optional<QDBusMessage> reply = answer(node, message, then);
        const QDBusMessage sent = reply
            ? *reply
            : message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), message.member());
        if (slow_ > 0) {
            QTimer::singleShot(slow_, [bus, sent]() mutable { bus.send(sent); });
        } else if (lateAnswer_ && node.path == lateAnswer_->element && message.member() == lateAnswer_->member
            && (++lateAnswer_->seen == lateAnswer_->times
                || (lateFromThenOn_ && lateAnswer_->seen > lateAnswer_->times))) {
            std::printf("late %s\n", qPrintable(message.member()));
            std::fflush(stdout);
            QTimer::singleShot(lateBy_, [bus, sent]() mutable { bus.send(sent); });
        } else {
            bus.send(sent);
        }
        if (then) {
            then();
        }
        return true;
    }

private:
    // A frame in a page and the document it holds.
    struct Frame {
        Node* frame = nullptr;
        Node* page = nullptr;
        bool showing = true;
        bool attached = true;
    };
    struct Tab {
        QString title;
        QString address;
        bool related = true;
        bool relatedUntilClose = false;
        bool loaded = true;
        // What the page says, beside its title.
        QString text;
        bool open = true;
        bool lingering = false;
        // Closed, and still listed where it was.
        bool listedClosed = false;
        // Its frame (Firefox's) holds its page, and its page's frames their documents.
        bool attached = true;
        std::vector<Frame> frames;
        Node* tab = nullptr;
        Node* close = nullptr;
        Node* pane = nullptr;
        Node* view = nullptr;
        Node* page = nullptr;
    };

    Node* make(const QString& name, quint32 role, Node* parent, const QString& accessibleName = {})
    {
        auto node = std::make_unique<Node>();
        node->path = name == QLatin1String("root") ? rootPath : pathPrefix + QLatin1Char('/') + name;
        node->role = role;
        node->name = accessibleName;
        node->parent = parent;
        node->states = bit(stateShowing) | bit(stateVisible);
        if (parent) {
            parent->children.append(node.get());
        }
        Node* made = node.get();
        nodes_.emplace(made->path, std::move(node));
        return made;
    }

    QString browserName() const
    {
        return gecko_ ? QStringLiteral(" — Mozilla Firefox") : QStringLiteral(" - Chromium");
    }

    void build(const QJsonArray& tabs, const QJsonObject& behind)
    {
        Node* root = make(QStringLiteral("root"), roleApplication, nullptr,
            gecko_ ? QStringLiteral("Firefox") : QStringLiteral("Chromium"));
        if (!behind.isEmpty()) {
            // Listed first, as the window opened first.
            const QString title = behind.value(QStringLiteral("title")).toString();
            behindFrame_ = make(QStringLiteral("behindframe"), roleFrame, root, title + browserName());
            Node* content = make(QStringLiteral("behindcontent"), rolePanel, behindFrame_);
            Node* page = make(QStringLiteral("behindpage"), roleDocumentWeb, content, title);
            page->document = QMap<QString, QString> { { gecko_ ? QStringLiteral("DocURL") : QStringLiteral("URI"),
                behind.value(QStringLiteral("address")).toString() } };
            behindWindow_.setTitle(behindFrame_->name);
        }
        frame_ = make(QStringLiteral("frame"), roleFrame, root);
        if (gecko_) {
            Node* tabBar = make(QStringLiteral("tabbar"), roleToolBar, frame_, QStringLiteral("Browser tabs"));
            tabList_ = make(QStringLiteral("tablist"), rolePageTabList, tabBar);
            Node* navigation = make(QStringLiteral("navigation"), roleToolBar, frame_, QStringLiteral("Navigation"));
            bar_ = make(QStringLiteral("urlbar"), roleEntry, navigation);
            bar_->attributes.insert(QStringLiteral("id"), QStringLiteral("urlbar-input"));
            content_ = make(QStringLiteral("panels"), rolePanel, frame_);
        } else {
            Node* toolbar = make(QStringLiteral("toolbar"), rolePanel, frame_);
            bar_ = make(QStringLiteral("omnibox"), roleEntry, toolbar, QStringLiteral("Address and search bar"));
            bar_->attributes.insert(QStringLiteral("class"), QStringLiteral("OmniboxViewViews"));
            Node* strip = make(QStringLiteral("tabstrip"), rolePanel, frame_);
            tabList_ = make(QStringLiteral("tablist"), rolePageTabList, strip);
            content_ = make(QStringLiteral("content"), rolePanel, frame_);
        }
        for (qsizetype i = 0; i < tabs.size(); ++i) {
            const QJsonObject description = tabs.at(i).toObject();
            Tab tab;
            tab.title = description.value(QStringLiteral("title")).toString();
            tab.address = description.value(QStringLiteral("address")).toString();
            const QJsonValue related = description.value(QStringLiteral("related"));
            tab.relatedUntilClose = related.toString() == QLatin1String("untilClose");
            tab.related = related.toBool(true) || tab.relatedUntilClose;
            tab.loaded = description.value(QStringLiteral("loaded")).toBool(true);
            tab.text = description.value(QStringLiteral("text")).toString();
            tab.attached = description.value(QStringLiteral("attached")).toBool(true);
            const QString n = QString::number(i);
            tab.tab = make(QStringLiteral("tab") + n, rolePageTab, tabList_,
                gecko_ ? tab.title : tab.title + QStringLiteral(" - Memory usage - 22.1 MB"));
            tab.tab->action = [this, i] { select(int(i)); };
            tab.close = make(QStringLiteral("close") + n, rolePushButton, tab.tab,
                gecko_ ? QStringLiteral("Close tab") : QStringLiteral("Close"));
            tab.close->attributes.insert(QStringLiteral("class"),
                gecko_ ? QStringLiteral("tab-close-button close-icon") : QStringLiteral("TabCloseButton"));
            tab.close->action = [this, i] { closeTab(int(i)); };
            Node* holder = content_;
            if (gecko_) {
                tab.pane = make(QStringLiteral("pane") + n, roleScrollPane, content_);
                tab.view = make(QStringLiteral("view") + n, roleInternalFrame, tab.pane);
                holder = tab.view;
            }
            tab.page = make(QStringLiteral("page") + n, roleDocumentWeb, holder, tab.title);
            if (!tab.text.isEmpty()) {
                make(QStringLiteral("text") + n, roleStatic, tab.page)->text = tab.text;
            }
            tab.page->document = QMap<QString, QString>();
            if (tab.loaded) {
                tab.page->document->insert(gecko_ ? QStringLiteral("DocURL") : QStringLiteral("URI"), tab.address);
            }
            if (!gecko_) {
                tab.page->document->insert(QStringLiteral("Title"), tab.title);
            }
            addFrames(tab, tab.page, description.value(QStringLiteral("frames")).toArray(), n);
            tabs_.push_back(tab);
        }
    }

    // The frames listed, in `page` of `tab`, named after `name`, and the frames in theirs.
    void addFrames(Tab& tab, Node* page, const QJsonArray& frames, const QString& name)
    {
        for (qsizetype k = 0; k < frames.size(); ++k) {
            const QJsonObject description = frames.at(k).toObject();
            const QString n = name + QLatin1Char('_') + QString::number(k);
            Frame frame;
            frame.frame = make(QStringLiteral("frame") + n, roleInternalFrame, page);
            frame.page = make(QStringLiteral("framepage") + n, roleDocumentWeb, frame.frame);
            frame.page->document = QMap<QString, QString> { { gecko_ ? QStringLiteral("DocURL") : QStringLiteral("URI"),
                description.value(QStringLiteral("address")).toString() } };
            if (const QString text = description.value(QStringLiteral("text")).toString(); !text.isEmpty()) {
                make(QStringLiteral("frametext") + n, roleStatic, frame.page)->text = text;
            }
            frame.showing = description.value(QStringLiteral("showing")).toBool(true);
            frame.attached = tab.attached;
            tab.frames.push_back(frame);
            addFrames(tab, frame.page, description.value(QStringLiteral("frames")).toArray(), n);
        }
    }

    // Every state, child and relation, from the tabs and the selection.
    void refresh()
    {
        const quint64 shown = covered_ ? 0 : bit(stateShowing);
        const Tab* selected = selected_ >= 0 && selected_ < qsizetype(tabs_.size()) ? &tabs_[selected_] : nullptr;
        const QString frameName = (selected ? selected->title : QString()) + browserName();
        if (frameName != frame_->name && !frame_->name.isEmpty() && nameChanged) {
            nameChanged(frame_->path);
        }
        frame_->name = frameName;
        window_.setTitle(frame_->name);
        for (const auto& [path, node] : nodes_) {
            if (isBehind(*node)) {
                continue;
            }
            if (node->role != rolePageTab && node->role != roleDocumentWeb && node->role != roleScrollPane
                && node->role != roleInternalFrame) {
                node->states = (node->states & ~bit(stateShowing)) | shown;
            }
        }
        tabList_->children.clear();
        content_->children.clear();
        for (qsizetype i = 0; i < qsizetype(tabs_.size()); ++i) {
            Tab& tab = tabs_[i];
            const bool isSelected = i == selected_;
            const bool defunct = tab.listedClosed && closedListed_ == QLatin1String("defunct");
            for (Node* node : { tab.tab, tab.close }) {
                node->gone = !tab.open && !defunct;
            }
            for (Node* node : { tab.pane, tab.view, tab.page }) {
                if (node) {
                    node->gone = !tab.open && !tab.lingering && !defunct;
                }
            }
            if (tab.listedClosed) {
                tabList_->children.append(tab.tab);
                if (gecko_) {
                    content_->children.append(tab.pane);
                } else {
                    content_->children.append(tab.page);
                }
                for (Node* node : { tab.tab, tab.pane, tab.view, tab.page }) {
                    if (node) {
                        node->states = bit(stateDefunct) | bit(stateShowing) | bit(stateVisible);
                    }
                }
                continue;
            }
            if (tab.open) {
                tabList_->children.append(tab.tab);
                tab.tab->states
                    = bit(stateSelectable) | bit(stateVisible) | shown | (isSelected ? bit(stateSelected) : 0);
                tab.tab->controls.clear();
                if (gecko_ && tab.related && !(tab.relatedUntilClose && anyClosed_)) {
                    tab.tab->controls.append(tab.pane);
                }
            }
            // The page a tab shows says so; a page left in place by a closed tab goes on saying so,
            // and the page of the tab selected in its place does not yet.
            quint64 pageStates = bit(stateVisible);
            if (tab.lingering || (isSelected && !covered_ && !(linger_ && anyClosed_))) {
                pageStates |= bit(stateShowing);
            }
            if (gecko_) {
                if (tab.open || tab.lingering) {
                    content_->children.append(tab.pane);
                }
                tab.pane->states = pageStates;
                tab.view->states = pageStates;
                tab.view->children = tab.attached ? QList<Node*> { tab.page } : QList<Node*> {};
            } else if (isSelected && tab.open) {
                content_->children.append(tab.page);
            }
            tab.page->states = pageStates;
            for (Frame& frame : tab.frames) {
                frame.frame->states = pageStates;
                frame.frame->children = frame.attached ? QList<Node*> { frame.page } : QList<Node*> {};
                frame.page->states = frame.showing ? pageStates : pageStates & ~bit(stateShowing);
            }
        }
        if (typed_) {
            bar_->text = *typed_;
        } else {
            QString address = selected ? selected->address : QString();
            if (!gecko_ && address.startsWith(QLatin1String("http://"))) {
                address = address.mid(7);
            }
            bar_->text = address;
        }
        bar_->states = (bar_->states & ~bit(stateFocused)) | (editing_ ? bit(stateFocused) : 0);
    }

    bool isBehind(const Node& node) const
    {
        for (const Node* up = &node; up; up = up->parent) {
            if (up == behindFrame_) {
                return true;
            }
        }
        return false;
    }

    void select(int index)
    {
        if (index >= 0 && index < qsizetype(tabs_.size()) && tabs_[index].open) {
            selected_ = index;
            refresh();
        }
    }

    // The selected tab goes to another page: a page element of its own in place of the one before,
    // which is gone; the bar shows the new address.
    void navigate(const QJsonObject& to)
    {
        if (selected_ < 0 || selected_ >= qsizetype(tabs_.size())) {
            return;
        }
        Tab& tab = tabs_[selected_];
        tab.address = to.value(QStringLiteral("address")).toString();
        tab.title = to.value(QStringLiteral("title")).toString(tab.title);
        tab.loaded = to.value(QStringLiteral("loaded")).toBool(true);
        Node* holder = tab.page->parent;
        holder->children.removeAll(tab.page);
        tab.page->gone = true;
        tab.page
            = make(QStringLiteral("page%1at%2").arg(selected_).arg(++navigations_), roleDocumentWeb, holder, tab.title);
        tab.page->document = QMap<QString, QString>();
        if (tab.loaded) {
            tab.page->document->insert(gecko_ ? QStringLiteral("DocURL") : QStringLiteral("URI"), tab.address);
        }
        if (!gecko_) {
            tab.page->document->insert(QStringLiteral("Title"), tab.title);
        }
        tab.tab->name = gecko_ ? tab.title : tab.title + QStringLiteral(" - Memory usage - 22.1 MB");
        typed_.reset();
    }

    void closeTab(int index)
    {
        Tab& tab = tabs_[index];
        tab.open = false;
        tab.lingering = linger_ && gecko_;
        tab.listedClosed = !closedListed_.isEmpty();
        anyClosed_ = true;
        std::printf("closed %s\n", qPrintable(tab.title));
        std::fflush(stdout);
        if (index == selected_) {
            // The tab after it takes its place, or the one before the last.
            selected_ = -1;
            for (qsizetype i = index + 1; i < qsizetype(tabs_.size()) && selected_ < 0; ++i) {
                if (tabs_[i].open) {
                    selected_ = int(i);
                }
            }
            for (qsizetype i = index - 1; i >= 0 && selected_ < 0; --i) {
                if (tabs_[i].open) {
                    selected_ = int(i);
                }
            }
        }
        refresh();
    }

    Reference reference(const Node* node) const { return { service_, QDBusObjectPath(node->path) }; }

    QList<Reference> references(const QList<Node*>& nodes) const
    {
        QList<Reference> list;
        for (const Node* node : nodes) {
            list.append(reference(node));
        }
        return list;
    }

    // Collection.GetMatches: the descendants of `node`, in tree order, that have every state of the
    // rule, one of its attributes (when it names any) and one of its roles (when it names any).
    QList<Reference> matches(const Node& node, const QDBusArgument& rule, int count) const
    {
        QList<int> states;
        int stateMatch = 0;
        QMap<QString, QString> attributes;
        int attributeMatch = 0;
        QList<int> roles;
        int roleMatch = 0;
        QStringList interfaces;
        int interfaceMatch = 0;
        bool invert = false;
        rule.beginStructure();
        rule >> states >> stateMatch >> attributes >> attributeMatch >> roles >> roleMatch >> interfaces
            >> interfaceMatch >> invert;
        rule.endStructure();
        const auto inSet = [](const QList<int>& set, quint32 number) {
            return number / 32 < quint32(set.size()) && (quint32(set[number / 32]) & (1u << (number % 32)));
        };
        const auto anySet = [](const QList<int>& set) {
            return std::any_of(set.cbegin(), set.cend(), [](int word) { return word != 0; });
        };
        QList<Reference> found;
        std::function<void(const Node&)> walk = [&](const Node& parent) {
            for (const Node* child : parent.children) {
                if (count > 0 && found.size() >= count) {
                    return;
                }
                bool fits = true;
                for (quint32 state = 0; state < 64; ++state) {
                    if (inSet(states, state) && !(child->states & bit(state))) {
                        fits = false;
                    }
                }
                if (!attributes.isEmpty()) {
                    bool any = false;
                    for (auto entry = attributes.cbegin(); entry != attributes.cend(); ++entry) {
                        any = any || child->attributes.value(entry.key()) == entry.value();
                    }
                    fits = fits && any;
                }
                if (anySet(roles)) {
                    fits = fits && inSet(roles, child->role);
                }
                if (fits) {
                    found.append(reference(child));
                }
                walk(*child);
            }
        };
        walk(node);
        return found;
    }

    std::optional<QDBusMessage> answerOnly(Node& node, const QDBusMessage& message, std::function<void()>& then)
    {
        const QString interface = message.interface();
        const QString member = message.member();
        const QVariantList arguments = message.arguments();
        if (interface == accessibleInterface) {
            if (member == QLatin1String("GetChildren")) {
                return message.createReply(QVariant::fromValue(references(node.children)));
            }
            if (member == QLatin1String("GetState")) {
                const quint64 states = node.states;
                return message.createReply(QVariant::fromValue(QList<uint> { uint(states), uint(states >> 32) }));
            }
            if (member == QLatin1String("GetRole")) {
                return message.createReply(QVariant::fromValue(uint(node.role)));
            }
            if (member == QLatin1String("GetAttributes")) {
                return message.createReply(QVariant::fromValue(node.attributes));
            }
            if (member == QLatin1String("GetRelationSet")) {
                QList<Relation> relations;
                if (!node.controls.isEmpty()) {
                    relations.append({ relationControllerFor, references(node.controls) });
                }
                return message.createReply(QVariant::fromValue(relations));
            }
        } else if (interface == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")
            && arguments.size() == 2) {
            const QString property = arguments.at(1).toString();
            if (property == QLatin1String("Name")) {
                return message.createReply(QVariant::fromValue(QDBusVariant(node.name)));
            }
            if (property == QLatin1String("Parent") && node.parent) {
                return message.createReply(
                    QVariant::fromValue(QDBusVariant(QVariant::fromValue(reference(node.parent)))));
            }
        } else if (interface == QLatin1String("org.a11y.atspi.Document") && member == QLatin1String("GetAttributes")
            && node.document) {
            return message.createReply(QVariant::fromValue(*node.document));
        } else if (interface == QLatin1String("org.a11y.atspi.Text") && member == QLatin1String("GetText")
            && node.text) {
            return message.createReply(*node.text);
        } else if (interface == QLatin1String("org.a11y.atspi.Action") && member == QLatin1String("DoAction")
            && node.action) {
            then = node.action;
            return message.createReply(true);
        } else if (interface == QLatin1String("org.a11y.atspi.Component") && member == QLatin1String("GetExtents")
            && (&node == frame_ || &node == behindFrame_)) {
            const QRect area = &node == behindFrame_ ? behindWindow_.geometry() : extents_.value_or(window_.geometry());
            return message.createReply(
                QVariant::fromValue(Extents { area.x(), area.y(), area.width(), area.height() }));
        } else if (interface == QLatin1String("org.a11y.atspi.Collection") && member == QLatin1String("GetMatches")
            && arguments.size() == 4) {
            const QList<Reference> found
                = matches(node, arguments.at(0).value<QDBusArgument>(), arguments.at(2).toInt());
            return message.createReply(QVariant::fromValue(found));
        }
        return std::nullopt;
    }

    std::optional<QDBusMessage> answer(Node& node, const QDBusMessage& message, std::function<void()>& then)
    {
        std::optional<QDBusMessage> reply = answerOnly(node, message, then);
        if (reply && selectAfter_ && node.path == selectAfter_->element && message.member() == selectAfter_->member
            && ++selectAfter_->seen == selectAfter_->times) {
            then = [this, index = selectAfter_->tab] { select(index); };
        }
        return reply;
    }

    QWindow& window_;
    QWindow& behindWindow_;
    QString service_;
    bool gecko_ = true;
    bool covered_ = false;
    bool linger_ = false;
    QString closedListed_;
    bool anyClosed_ = false;
    bool editing_ = false;
    bool log_ = false;
    int slow_ = 0;
    int navigations_ = 0;
    std::optional<QRect> extents_;
    std::optional<QString> typed_;
    struct Trigger {
        QString element;
        QString member;
        int times = 0;
        int tab = 0;
        int seen = 0;
    };
    std::optional<Trigger> selectAfter_;
    std::optional<Trigger> lateAnswer_;
    int lateBy_ = 0;
    bool lateFromThenOn_ = false;
    int selected_ = 0;
    std::map<QString, std::unique_ptr<Node>> nodes_;
    std::vector<Tab> tabs_;
    Node* frame_ = nullptr;
    Node* behindFrame_ = nullptr;
    Node* tabList_ = nullptr;
    Node* bar_ = nullptr;
    Node* content_ = nullptr;
};

// The registry's root: its children are the applications on the bus, here this one. It takes
// listeners' events (and the browser sends none, as one that misses them).
class Registry final : public QDBusVirtualObject {
public:
    explicit Registry(QString application) : application_(std::move(application)) { }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QDBusConnection bus(connection);
        if (message.interface() == accessibleInterface && message.member() == QLatin1String("GetChildren")) {
            bus.send(message.createReply(
                QVariant::fromValue(QList<Reference> { { application_, QDBusObjectPath(rootPath) } })));
        } else if (message.path() == registryPath && message.member() == QLatin1String("RegisterEvent")) {
            bus.send(message.createReply());
        } else {
            bus.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), message.member()));
        }
        return true;
    }

private:
    QString application_;
};

class Window : public QRasterWindow {
public:
    std::function<void()> exposed;

protected:
    void exposeEvent(QExposeEvent* event) override
    {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && exposed) {
            std::exchange(exposed, nullptr)();
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    qDBusRegisterMetaType<Reference>();
    qDBusRegisterMetaType<QList<Reference>>();
    qDBusRegisterMetaType<Relation>();
    qDBusRegisterMetaType<QList<Relation>>();
    qDBusRegisterMetaType<Extents>();
    qDBusRegisterMetaType<QMap<QString, QString>>();

    QJsonParseError error {};
    const QJsonDocument scenario = QJsonDocument::fromJson(argc > 1 ? QByteArray(argv[1]) : QByteArray(), &error);
    if (!scenario.isObject()) {
        std::fprintf(stderr, "the scenario is not a JSON object: %s\n", qPrintable(error.errorString()));
        return 2;
    }

    Window window;
    window.setGeometry(80, 60, 800, 600);
    Window behind;
    behind.setGeometry(window.geometry());
    FakeBrowser browser(scenario.object(), window, behind);

    QDBusConnection application = QDBusConnection::sessionBus();
    QDBusConnection registryBus
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("registry"));
    if (!application.isConnected() || !registryBus.isConnected()) {
        std::fprintf(stderr, "no session bus\n");
        return 2;
    }
    browser.setService(application.baseService());
    browser.nameChanged = [&application](const QString& path) {
        QDBusMessage event = QDBusMessage::createSignal(
            path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
        event.setArguments({ QStringLiteral("accessible-name"), 0, 0, QVariant::fromValue(QDBusVariant(QString())),
            QVariant::fromValue(QVariantMap()) });
        application.send(event);
    };
    Registry registry(application.baseService());
    if (!application.registerVirtualObject(
            QStringLiteral("/org/a11y/atspi/accessible"), &browser, QDBusConnection::SubPath)
        || !registryBus.registerVirtualObject(rootPath, &registry)
        || !registryBus.registerVirtualObject(registryPath, &registry)
        || !registryBus.registerService(QStringLiteral("org.a11y.atspi.Registry"))) {
        std::fprintf(stderr, "could not serve the tree\n");
        return 2;
    }

    window.exposed = [service = application.baseService().toUtf8()] {
        std::printf("ready %s\n", service.constData());
        std::fflush(stdout);
    };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray typed;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[4096];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count <= 0) {
            input.setEnabled(false);
            return;
        }
        typed.append(chunk, count);
        for (qsizetype end = typed.indexOf('\n'); end >= 0; end = typed.indexOf('\n')) {
            const QJsonDocument change = QJsonDocument::fromJson(typed.left(end));
            typed.remove(0, end + 1);
            if (change.isObject()) {
                browser.apply(change.object());
                std::printf("applied\n");
                std::fflush(stdout);
            }
        }
    });

    // The window behind is shown first; the browser's window once it is.
    if (browser.hasBehind()) {
        behind.exposed = [&window] { window.show(); };
        behind.show();
    } else {
        window.show();
    }

    const int status = app.exec();
    application.unregisterObject(QStringLiteral("/org/a11y/atspi/accessible"), QDBusConnection::UnregisterTree);
    registryBus.unregisterObject(rootPath);
    registryBus.unregisterObject(registryPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("registry"));
    return status;
}
