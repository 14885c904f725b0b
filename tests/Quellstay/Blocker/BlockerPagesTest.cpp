// The blocker tab's pages drawn offscreen over the real view models: every page of the stack
// saved as a picture under the build folder (blocker-pages/), and the suggestion popup's place
// and closing checked on the scene.

#include "tests/Quellstay/Blocker/BlockerTestSupport.h"
#include "tests/Quellstay/GateSheetHost.h"
#include "tests/Quellstay/PageLegibility.h"

#include "QSTToolKit/TKColor.h"
#include "QSTToolKit/TKFont.h"
#include "Quellstay/Blocker/AddCustomRuleViewModel.h"
#include "Quellstay/Blocker/BlockerTabNavigationFlow.h"
#include "Quellstay/Blocker/ProtectionSwitchOff.h"
#include "Quellstay/Blocker/RuleWizardController.h"
#include "Quellstay/Main/GateSheetModels.h"
#include "Quellstay/SafeWall/BlockActionNavigationFlow.h"
#include "Quellstay/Shell/QmlEngineSetup.h"
#include "Quellstay/Stores/AppsInfoStore.h"

#include "QSTToolKit/ModalGuard.h"

#include "AccessibleReach.h"
#include "FocusChain.h"
#include "HeldAnswer.h"
#include "KeyboardWalk.h"
#include "ManualScheduler.h"
#include "OffscreenByDefault.h"
#include "QmlScene.h"
#include "QmlWarningWatch.h"

#include <QAccessible>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace qst {
namespace {

using namespace test;
using PageKind = BlockerDestination::Kind;
using Wizard = AddCustomRuleViewModel;

QCoro::Task<void> nothingToRun()
{
    co_return;
}

class BlockerPagesTest : public BlockTabTest {
protected:
    // Goes last, after the pages: what they print while they go counts too.
    QmlWarningWatch qmlWarnings;
    AppsInfoStore apps { nullptr };
    ManualScheduler scheduler;
    Wizard wizard { apps, scheduler };
    BlockerTabNavigationFlow flow;
    std::unique_ptr<RuleWizardController> controller;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    // Whether the service has answered for the configuration before the tab shows.
    bool configurationKnown = true;

    void SetUp() override
    {
        BlockTabTest::SetUp();
        if (configurationKnown) {
            fill(kBothActive,
                { switchedRuleJson("r1", "social.com", R"(["social.com"])"),
                    switchedRuleJson("r2", "Steam", "[]", R"("monitoring":"",)", R"(["Steam"])") });
        }
        controller = std::make_unique<RuleWizardController>(*viewModel, wizard, flow, blockerStore);
        setUpQmlEngine(engine);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Quellstay/Blocker/BlockTabView.qml")));
        QObject* created = component.createWithInitialProperties({
            { QStringLiteral("flow"), QVariant::fromValue(&flow) },
            { QStringLiteral("controller"), QVariant::fromValue(controller.get()) },
            { QStringLiteral("tabViewModel"), QVariant::fromValue(viewModel.get()) },
            { QStringLiteral("wizard"), QVariant::fromValue(&wizard) },
        });
        root.reset(qobject_cast<QQuickItem*>(created));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        root->setParentItem(window.contentItem());
        ModalGuard::install(&window);
        window.resize(800, 600);
        root->setSize(QSizeF(800, 600));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        root.reset();
        controller.reset();
        drainEvents();
        BlockTabTest::TearDown();
    }

    QQuickItem* top(const char* objectName) const
    {
        return QmlScene::findItem(window.contentItem(), QString::fromLatin1(objectName));
    }

    // Saves the window as blocker-pages/<name>.png, once every control on it has a name and every
    // text reads on its background and is read by a screen reader.
    void save(const QString& name)
    {
        drainEvents();
        const QImage image = window.grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(test::unnamedControls(window.contentItem()).join(QStringLiteral(", ")).toStdString(), "")
            << name.toStdString();
        EXPECT_EQ(illegibleTexts(window.contentItem(), image).join(QStringLiteral(", ")).toStdString(), "")
            << name.toStdString();
        EXPECT_EQ(test::unreadTexts(window).join(QStringLiteral(" | ")).toStdString(), "") << name.toStdString();
        const QDir folder(qEnvironmentVariable("QST_BLOCKER_PAGES_DIR", QStringLiteral(QST_BLOCKER_PAGES_DIR)));
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        EXPECT_TRUE(image.save(folder.filePath(name + QStringLiteral(".png"))));
    }

    void click(QQuickItem* item)
    {
        ASSERT_TRUE(item);
        QTest::mouseClick(&window, Qt::LeftButton, {}, QmlScene::centreOf(item));
        drainEvents();
    }

    // The showing item named `objectName` (the stack keeps the pages under the top one, hidden).
    QQuickItem* shown(const char* objectName, QQuickItem* from = nullptr) const
    {
        for (QQuickItem* child : (from ? from : window.contentItem())->childItems()) {
            if (!child->isVisible()) {
                continue;
            }
            if (child->objectName() == QString::fromLatin1(objectName)) {
                return child;
            }
            if (QQuickItem* found = shown(objectName, child)) {
                return found;
            }
        }
        return nullptr;
    }

    QQuickItem* in(const char* parent, const char* objectName) const
    {
        QQuickItem* found = top(parent);
        return found ? QmlScene::findItem(found, QString::fromLatin1(objectName)) : nullptr;
    }

    // A popup of the page and an item inside it.
    QObject* popup(const char* objectName) const { return root->findChild<QObject*>(QString::fromLatin1(objectName)); }
    QQuickItem* inPopup(const char* popupName, const char* objectName) const
    {
        QObject* found = popup(popupName);
        auto* content = found ? qvariant_cast<QQuickItem*>(found->property("contentItem")) : nullptr;
        return content ? QmlScene::findItem(content, QString::fromLatin1(objectName)) : nullptr;
    }

    // The picker's entry field: its caption (also its accessible name) and its placeholder.
    void expectEntryField(const char* header, const char* placeholder) const
    {
        QQuickItem* field = top("entryField");
        ASSERT_TRUE(field);
        EXPECT_EQ(field->property("header").toString(), QString::fromUtf8(header));
        EXPECT_EQ(field->property("textPlaceholder").toString(), QString::fromUtf8(placeholder));
        QQuickItem* input = QmlScene::findItem(field, QStringLiteral("fieldInput"));
        ASSERT_TRUE(input);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(input)->text(QAccessible::Name), QString::fromUtf8(header));
    }

    // The open popup's item, once it has opened.
    QQuickItem* openedPopup(const char* objectName) const
    {
        QObject* found = popup(objectName);
        if (!found || !waitUntil([&] { return found->property("opened").toBool(); })) {
            return nullptr;
        }
        // What it hides behind it is taken out of reach once the event loop comes back.
        drainEvents();
        return popupItemOf(found);
    }

    // Presses the item named `objectName` through its accessible action.
    void press(QQuickItem* item, const char* what)
    {
        ASSERT_TRUE(item) << what;
        ASSERT_TRUE(pressThroughAccessibility(item)) << what << " has no press action";
        drainEvents();
    }

    // How the ring round the focused `item` stands out: in the 4 points just outside its box (not
    // inside it, where a caret shows or a caption may change colour), the greatest contrast between
    // the window with the keyboard's focus on it and the window with no focus on it.
    double ringContrast(QQuickItem* item)
    {
        const test::FocusPictures pictures = test::focusPictures(window, item);
        const QImage& focused = pictures.focused;
        const QImage& unfocused = pictures.unfocused;
        if (focused.isNull() || focused.size() != unfocused.size()) {
            return 0;
        }
        const qreal ratio = qreal(focused.width()) / window.width();
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QRect inner = QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect();
        const QRect outer = inner.adjusted(-4 * ratio, -4 * ratio, 4 * ratio, 4 * ratio) & focused.rect();
        double best = 1;
        for (int y = outer.top(); y <= outer.bottom(); ++y) {
            for (int x = outer.left(); x <= outer.right(); ++x) {
                if (!inner.contains(x, y)) {
                    best = std::max(best, test::contrast(focused.pixelColor(x, y), unfocused.pixelColor(x, y)));
                }
            }
        }
        return best;
    }

    // Walks the open sheet's controls by Tab from the focused one, `count` of them, and expects a
    // ring round each.
    void expectRingsOnTheWay(int count)
    {
        for (int step = 0; step < count; ++step) {
            QQuickItem* focused = window.activeFocusItem();
            ASSERT_TRUE(focused);
            EXPECT_GE(ringContrast(focused), 3.0) << focusedName(window).toStdString() << " shows no ring";
            pressKey(window, Qt::Key_Tab);
        }
    }

    // `count` website rules ("r1.com", "r2.com", ...), each with its switches on.
    static std::vector<std::string> websiteRules(int count)
    {
        std::vector<std::string> rules;
        for (int rule = 1; rule <= count; ++rule) {
            const std::string id = "r" + std::to_string(rule);
            rules.push_back(switchedRuleJson(id, id + ".com", R"([")" + id + R"(.com"])"));
        }
        return rules;
    }

    void pick(const QString& text)
    {
        wizard.setSearchText(text);
        scheduler.advance(Wizard::searchDebounce);
        wizard.selectSuggestionAt(0);
        scheduler.advance(Wizard::searchDebounce);
    }

    // A new website rule's "When to block" page, as the wizard's steps reach it.
    void openTheWhenPage()
    {
        controller->addRule();
        controller->ruleTypeNext();
        pick(QStringLiteral("news.org"));
        controller->pickerForward();
        drainEvents();
        ASSERT_TRUE(top("whenBlockView"));
    }
};

TEST_F(BlockerPagesTest, EveryPageOfTheStackIsDrawn)
{
    ASSERT_EQ(flow.depth(), 1) << "the tab's appearance shows the main page";
    ASSERT_TRUE(top("blockerMainPage"));
    ASSERT_TRUE(top("standardRulesView")) << "the Standard section comes first";
    save(QStringLiteral("main"));
    click(in("standardRulesView", "ruleTitleButton"));
    save(QStringLiteral("main-standard-expanded"));
    click(top("tile1"));
    ASSERT_TRUE(top("customRulesView"));
    viewModel->customAppOrWebsiteTriggers()[0]->setIsExpanded(true);
    viewModel->customWordsTriggers()[0]->setIsExpanded(true);
    save(QStringLiteral("main-custom"));

    controller->addRule();
    ASSERT_TRUE(top("addCustomRuleView"));
    save(QStringLiteral("rule-type"));

    controller->ruleTypeNext();
    pick(QStringLiteral("news.org"));
    pick(QStringLiteral("a-very-long-website-name-that-takes-a-whole-row.com"));
    pick(QStringLiteral("b.org"));
    QTemporaryDir icons;
    const QString iconFile = icons.filePath(QStringLiteral("gimp.png"));
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(QColor(0x2e, 0x8b, 0x57));
    ASSERT_TRUE(icon.save(iconFile));
    wizard.selectSuggestion(Wizard::appItem(AppInfo("org.gimp.GIMP", AppIcon(iconFile), "GIMP")));
    wizard.selectSuggestion(Wizard::appItem(AppInfo("org.plain", std::nullopt, "Plain Editor")));
    ASSERT_TRUE(top("appWebsitesPickerView"));
    ASSERT_TRUE(waitUntil([&] {
        auto* chip = top("chip3");
        auto* image = chip ? QmlScene::findItem(chip, QStringLiteral("appIcon")) : nullptr;
        return image && image->isVisible() && image->property("status").toInt() == 1;
    })) << "an application's own icon is shown on its chip";
    save(QStringLiteral("apps-and-websites"));
    expectEntryField("Apps or Website", "Enter your app or website");

    controller->pickerForward();
    ASSERT_TRUE(top("whenBlockView"));
    save(QStringLiteral("when-to-block"));

    controller->chooseWhenToBlock(Wizard::WhenToBlockType::certainTimes);
    ASSERT_TRUE(waitUntil([&] { return top("day0") != nullptr && top("day0")->isVisible(); }));
    controller->dayTimePicker()->toggleDay(0);
    controller->dayTimePicker()->toggleDay(3);
    save(QStringLiteral("day-time-sheet"));
    // Its buttons are written like those of the other sheets.
    for (const char* name : { "dayTimeCancel", "dayTimeOk" }) {
        QQuickItem* button = top(name);
        ASSERT_TRUE(button) << name;
        auto* label = button->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(label) << name;
        EXPECT_EQ(label->property("color").value<QColor>(), TKColor::purple6()) << name;
        EXPECT_EQ(label->property("font").value<QFont>().pixelSize(), 14) << name;
    }
    controller->cancelDayTime();
    controller->chooseWhenToBlock(Wizard::WhenToBlockType::always);

    controller->whenNext();
    ASSERT_TRUE(top("ruleTriggerSelectionView"));
    save(QStringLiteral("trigger-condition"));

    controller->chooseTrigger(Wizard::TriggerRyleType::stayTooLong);
    ASSERT_TRUE(waitUntil([&] { return top("hourField") != nullptr; }));
    save(QStringLiteral("duration-sheet"));
    controller->durationPicker()->cancel();
    controller->chooseTrigger(Wizard::TriggerRyleType::accessManyTimes);
    ASSERT_TRUE(waitUntil([&] { return top("timesField") != nullptr; }));
    save(QStringLiteral("times-sheet"));
    controller->numberOfTimesPicker()->cancel();

    flow.cutBack();
    drainEvents();
    EXPECT_FALSE(top("ruleTriggerSelectionView")) << "the stack follows the cut-back";

    controller->addRule();
    controller->chooseRuleType(Wizard::CustomRuleType::keywords);
    controller->ruleTypeNext();
    ASSERT_TRUE(top("keywordsPickerView"));
    save(QStringLiteral("keywords"));
    expectEntryField("Keywords", "Enter the keywords you want to block or monitor");

    // Where the keywords are watched: the project's own check box, in the project's font.
    wizard.setKeywordsSearchText(QStringLiteral("gamble"));
    scheduler.advance(Wizard::searchDebounce);
    wizard.selectKeywordSuggestionAt(0);
    controller->keywordsNext();
    QQuickItem* everywhere = shown("everywhereBox");
    ASSERT_TRUE(everywhere);
    QQuickItem* box = QmlScene::findItem(everywhere, QStringLiteral("box"));
    QQuickItem* label = QmlScene::findItem(everywhere, QStringLiteral("label"));
    ASSERT_TRUE(box && label) << "drawn as the toolkit's check box";
    EXPECT_EQ(label->property("font").value<QFont>().family(), TKFont::interMedium14().family());
    EXPECT_EQ(label->property("color").value<QColor>(), TKColor::gray6());
    save(QStringLiteral("keywords-where"));
    click(everywhere);
    EXPECT_TRUE(wizard.blockEverywhere());
    save(QStringLiteral("keywords-everywhere"));
}

// The wizard's "Next" with nothing to go on with: plainly inactive (grey, where the enabled one
// is purple), its caption still as readable as the page's texts.
// An application's icon is read from its file when its chip shows: a file that is no picture
// leaves the chip with the generic picture.
TEST_F(BlockerPagesTest, AnIconFileThatIsNoPictureLeavesTheGenericPicture)
{
    controller->addRule();
    controller->ruleTypeNext();
    QTemporaryDir icons;
    const QString broken = icons.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("not a picture") > 0);
    file.close();
    wizard.selectSuggestion(Wizard::appItem(AppInfo("org.broken.App", AppIcon(broken), "Broken")));
    ASSERT_TRUE(top("appWebsitesPickerView"));
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem* chip = top("chip0");
        QQuickItem* own = chip ? QmlScene::findItem(chip, QStringLiteral("appIcon")) : nullptr;
        QQuickItem* generic = chip ? QmlScene::findItem(chip, QStringLiteral("assetIcon")) : nullptr;
        return own && generic && !own->isVisible() && generic->isVisible();
    })) << "the generic picture stands in for the icon";
    // The image's word that its file could not be read is the one complaint expected.
    for (const QString& complaint : qmlWarnings.found()) {
        EXPECT_TRUE(complaint.contains(QStringLiteral("image://appicon/org.broken.App"))) << complaint.toStdString();
    }
    qmlWarnings.clear();
}

TEST_F(BlockerPagesTest, ADisabledNextLooksDisabledAndStaysReadable)
{
    controller->addRule();
    controller->chooseRuleType(Wizard::CustomRuleType::keywords);
    controller->ruleTypeNext();
    QQuickItem* next = shown("nextButton");
    ASSERT_TRUE(next);
    ASSERT_FALSE(next->isEnabled()) << "no keyword yet";
    const auto grab = [&] {
        drainEvents();
        const QImage whole = window.grabWindow();
        const qreal scale = qreal(whole.width()) / window.width();
        const QRectF box = next->mapRectToScene(QRectF(0, 0, next->width(), next->height()));
        return whole.copy(QRect((box.topLeft() * scale).toPoint(), (box.size() * scale).toSize()));
    };
    const QImage disabled = grab();
    QQuickItem* caption = QmlScene::findItem(next, QStringLiteral("caption"));
    QQuickItem* fill = QmlScene::findItem(next, QStringLiteral("fill"));
    ASSERT_TRUE(caption && fill);
    const QColor disabledCaption = caption->property("color").value<QColor>();
    EXPECT_GE(test::contrast(disabledCaption, fill->property("color").value<QColor>()), 4.5);

    wizard.setKeywordsSearchText(QStringLiteral("gamble"));
    scheduler.advance(Wizard::searchDebounce);
    wizard.selectKeywordSuggestionAt(0);
    ASSERT_TRUE(next->isEnabled());
    const QImage enabled = grab();
    ASSERT_EQ(enabled.size(), disabled.size());
    int differing = 0;
    for (int y = 0; y < enabled.height(); ++y) {
        for (int x = 0; x < enabled.width(); ++x) {
            differing += enabled.pixel(x, y) != disabled.pixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(differing, enabled.width() * enabled.height() / 20) << "the outline and the caption change";
    const QColor enabledCaption = caption->property("color").value<QColor>();
    EXPECT_EQ(enabledCaption, TKColor::purple6());
    EXPECT_LT(disabledCaption.hsvSaturationF(), 0.25) << "grey, not the enabled purple";
    const QDir folder(qEnvironmentVariable("QST_BLOCKER_PAGES_DIR", QStringLiteral(QST_BLOCKER_PAGES_DIR)));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    EXPECT_TRUE(disabled.save(folder.filePath(QStringLiteral("next-disabled.png"))));
    EXPECT_TRUE(enabled.save(folder.filePath(QStringLiteral("next-enabled.png"))));
}

// A list longer than the page scrolls its last row clear of the floating "Add rule": a real click
// on that row's switches toggles them and opens no wizard.
TEST_F(BlockerPagesTest, TheLastRowOfALongListScrollsClearOfAddRuleAndItsSwitchesPress)
{
    const std::vector<std::string> rules = websiteRules(11);
    // The last row of the list: a keyword with both switches off, each switched on at once.
    const std::string words = customWordsDocument("cw-1", { customWordJson("d-1", "casino", R"("blockerData":"b",)") });
    serveRefresh(kBothActive, rules, words);
    await(blockerStore.fetchConfig());
    click(top("tile1"));
    const std::string last = "wordRow0";
    ASSERT_TRUE(top(last.c_str()));
    QQuickItem* list = top("customRules");
    QQuickItem* addRule = top("addRuleButton");
    ASSERT_TRUE(list && addRule);

    auto* flickable = qvariant_cast<QQuickItem*>(list->property("contentItem"));
    ASSERT_TRUE(flickable);
    // Scrolls the list as far as it goes: the end that the wheel or the scroll bar reaches.
    const auto scrollToEnd = [&] {
        const qreal end = flickable->property("originY").toReal() + flickable->property("contentHeight").toReal()
            - flickable->height();
        flickable->setProperty("contentY", std::max(end, flickable->property("originY").toReal()));
        drainEvents();
        EXPECT_TRUE(flickable->property("atYEnd").toBool());
    };
    const auto pressSwitch = [&](const char* name) {
        scrollToEnd();
        QQuickItem* toggle = in(last.c_str(), name);
        ASSERT_TRUE(toggle && toggle->isEnabled()) << name;
        ASSERT_FALSE(toggle->property("checked").toBool()) << name;
        const QRectF shownBox = test::shownSceneRect(toggle);
        const QRectF whole = toggle->mapRectToScene(QRectF(0, 0, toggle->width(), toggle->height()));
        EXPECT_EQ(shownBox, whole) << name << " shows whole";
        EXPECT_FALSE(whole.intersects(addRule->mapRectToScene(QRectF(0, 0, addRule->width(), addRule->height()))))
            << name << " lies clear of \"Add rule\"";
        const std::string path = statusPath("words", "cw-1", "d-1");
        service.respond("PATCH", path, { 200, "" });
        service.clearRequests();
        QTest::mouseClick(&window, Qt::LeftButton, {}, QmlScene::centreOf(toggle));
        drainEvents();
        EXPECT_EQ(flow.depth(), 1) << "no wizard opened";
        waitForIdle();
        // The switch pressed keeps the focus as its row is made anew, the row kept in view.
        EXPECT_TRUE(
            waitUntil([&] { return window.activeFocusItem() && window.activeFocusItem() == in(last.c_str(), name); }));
        const std::string field = std::string(name) == "blockSwitch" ? "blocking" : "monitoring";
        EXPECT_EQ(bodyOf("PATCH", path), nlohmann::json({ { field, true } })) << name << " toggled";
    };
    serveRefresh(kBothActive, rules, words);
    pressSwitch("blockSwitch");
    pressSwitch("monitorSwitch");
    // The rules reloaded after the change: the picture shows the list's end again.
    scrollToEnd();
    save(QStringLiteral("main-custom-long-end"));
}

// The lines between the rule rows are all as thick on the screen, wherever the rows and the
// scrolling put them: at a scale such as 1.5, a line of one point covers one pixel or two by where
// it starts, unless it is drawn on whole pixels.
TEST_F(BlockerPagesTest, TheLinesBetweenRowsAreAllAsThickWhereverTheyFall)
{
    const std::vector<std::string> rules = websiteRules(9);
    serveRefresh(kBothActive, rules);
    await(blockerStore.fetchConfig());
    click(top("tile1"));
    // An open row between closed ones: the rows differ in height.
    click(in("ruleRow1", "ruleTitleButton"));
    auto* flickable = qvariant_cast<QQuickItem*>(top("customRules")->property("contentItem"));
    ASSERT_TRUE(flickable);

    // The screen's rows of each line's colour at the middle of the line, for every line shown.
    const auto thicknesses = [&] {
        drainEvents();
        const QImage image = window.grabWindow();
        // Pixels per point (an offscreen grab does not always say).
        const qreal ratio = qreal(image.width()) / window.width();
        std::vector<QQuickItem*> lines;
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (item->objectName() == QStringLiteral("dividerLine")) {
                lines.push_back(item);
            }
            for (QQuickItem* child : item->childItems()) {
                collect(child);
            }
        };
        collect(window.contentItem());
        std::vector<int> found;
        for (QQuickItem* line : lines) {
            const QRectF box = line->mapRectToScene(QRectF(0, 0, line->width(), line->height()));
            if (!line->isVisible() || test::shownSceneRect(line) != box) {
                continue;
            }
            const int column = int(box.center().x() * ratio);
            int rows = 0;
            for (int row = int((box.top() - 2) * ratio); row <= int((box.bottom() + 2) * ratio); ++row) {
                rows += image.pixelColor(column, row) == TKColor::gray3() ? 1 : 0;
            }
            found.push_back(rows);
        }
        return found;
    };
    for (const qreal scrolled : { 0.0, 1.0, 20.0 }) {
        SCOPED_TRACE(scrolled);
        flickable->setProperty("contentY", scrolled);
        const std::vector<int> rows = thicknesses();
        ASSERT_GE(rows.size(), 4u);
        EXPECT_GE(rows.front(), 1);
        EXPECT_EQ(std::count(rows.begin(), rows.end(), rows.front()), long(rows.size()))
            << ::testing::PrintToString(rows);
    }
}

// Keys on the wizard: a page opened takes the focus on its first control (with its ring when
// the keyboard opened it, without after a click), Back comes back to the control it left from,
// and Up and Down move between the options and choose, as between radio buttons.
TEST_F(BlockerPagesTest, APageTakesTheFocusOnItsFirstControlAndArrowsChooseTheOptions)
{
    ASSERT_TRUE(activate(window));
    click(top("tile1"));
    QQuickItem* addRule = shown("addRuleButton");
    ASSERT_TRUE(addRule);
    addRule->forceActiveFocus(Qt::TabFocusReason);
    pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(top("addCustomRuleView"));
    EXPECT_EQ(focusedName(window), QStringLiteral("Websites or Apps"));
    EXPECT_TRUE(window.activeFocusItem()->property("visualFocus").toBool()) << "opened by keys: its ring shows";

    pressKey(window, Qt::Key_Down);
    EXPECT_EQ(focusedName(window), QStringLiteral("Keywords"));
    EXPECT_EQ(wizard.addCustomRuleType(), Wizard::CustomRuleType::keywords) << "the arrow chooses";
    pressKey(window, Qt::Key_Down);
    EXPECT_EQ(focusedName(window), QStringLiteral("Keywords")) << "the last option stays";
    EXPECT_EQ(wizard.addCustomRuleType(), Wizard::CustomRuleType::keywords);
    pressKey(window, Qt::Key_Up);
    EXPECT_EQ(focusedName(window), QStringLiteral("Websites or Apps"));
    EXPECT_EQ(wizard.addCustomRuleType(), Wizard::CustomRuleType::appOrWebsites);
    EXPECT_TRUE(window.activeFocusItem()->property("visualFocus").toBool()) << "moved by keys: its ring shows";

    // Next by keys: the picker's field takes the focus; its Back returns to "Next".
    pressKey(window, Qt::Key_Tab);
    pressKey(window, Qt::Key_Tab);
    ASSERT_EQ(focusedName(window), QStringLiteral("Next"));
    pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(top("appWebsitesPickerView"));
    QQuickItem* field = top("entryField");
    ASSERT_TRUE(field && field->isAncestorOf(window.activeFocusItem())) << "the field has the focus";
    QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
    drainEvents();
    ASSERT_EQ(focusedName(window), QStringLiteral("Back"));
    pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(top("addCustomRuleView"));
    EXPECT_EQ(focusedName(window), QStringLiteral("Next")) << "back where it came from";

    // Opened by a click: the first control has the focus, without a ring.
    click(shown("nextButton"));
    ASSERT_TRUE(top("appWebsitesPickerView"));
    pick(QStringLiteral("b.org"));
    click(shown("nextButton"));
    ASSERT_TRUE(top("whenBlockView"));
    EXPECT_EQ(focusedName(window), QStringLiteral("Always"));
    EXPECT_FALSE(window.activeFocusItem()->property("visualFocus").toBool());
    pressKey(window, Qt::Key_Down);
    EXPECT_EQ(wizard.whenToBlockType(), Wizard::WhenToBlockType::certainTimes);
    EXPECT_TRUE(wizard.isDayTimePickerPresented()) << "chosen by the arrow, as by a click: its sheet opens";
    ASSERT_TRUE(openedPopup("dayTimeSheet"));
    pressKey(window, Qt::Key_Escape);
    EXPECT_EQ(wizard.whenToBlockType(), Wizard::WhenToBlockType::always);
    EXPECT_EQ(focusedName(window), QStringLiteral("During certain times")) << "back on the row that opened it";
    pressKey(window, Qt::Key_Up);
    EXPECT_EQ(focusedName(window), QStringLiteral("Always"));
    EXPECT_FALSE(wizard.isDayTimePickerPresented());
}

// The day-and-time sheet by keys alone: its hour boxes read the 12-hour clock (midnight is
// 12 AM, typed 0 reads 12), Up and Down step the boxes, and Return in a box is OK.
TEST_F(BlockerPagesTest, TheDayTimeSheetReadsTheTwelveHourClockByKeys)
{
    ASSERT_TRUE(activate(window));
    ASSERT_NO_FATAL_FAILURE(openTheWhenPage());
    in("alwaysOption", "optionButton")->forceActiveFocus(Qt::TabFocusReason);
    pressKey(window, Qt::Key_Down);
    ASSERT_TRUE(openedPopup("dayTimeSheet"));
    const auto shows = [&](const char* box) {
        QQuickItem* field = top(box);
        QQuickItem* input = field ? QmlScene::findItem(field, QStringLiteral("input")) : nullptr;
        return input ? input->property("text").toString().toStdString() : std::string("none");
    };
    EXPECT_EQ(shows("startHour"), "12") << "midnight reads 12 AM";
    EXPECT_EQ(shows("endHour"), "12");
    EXPECT_TRUE(top("startAM")->property("checked").toBool());

    ASSERT_EQ(focusedName(window), QStringLiteral("Monday"));
    pressKey(window, Qt::Key_Space);
    for (int press = 0; press < 7; ++press) {
        pressKey(window, Qt::Key_Tab);
    }
    ASSERT_EQ(focusedName(window), QStringLiteral("Start time hour"));
    save(QStringLiteral("day-time-sheet-hour-focus"));
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_0);
    pressKey(window, Qt::Key_Tab);
    EXPECT_EQ(shows("startHour"), "12") << "typed 0 reads 12";
    EXPECT_EQ(controller->dayTimePicker()->startHour, 12);
    pressKey(window, Qt::Key_Down);
    EXPECT_EQ(shows("startMinute"), "59") << "Down in a minute box";
    pressKey(window, Qt::Key_Up);
    EXPECT_EQ(shows("startMinute"), "00");
    QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
    drainEvents();
    ASSERT_EQ(focusedName(window), QStringLiteral("Start time hour"));
    std::vector<std::string> hours;
    for (const Qt::Key key : { Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up }) {
        pressKey(window, key);
        hours.push_back(shows("startHour"));
    }
    EXPECT_EQ(hours, (std::vector<std::string> { "1", "2", "1", "12", "11", "12" }));
    pressKey(window, Qt::Key_Up);
    EXPECT_TRUE(top("startAM")->property("checked").toBool()) << "the arrows leave AM and PM alone";

    // Return in the box: OK, 1:00 AM to 12:00 AM.
    pressKey(window, Qt::Key_Return);
    EXPECT_FALSE(wizard.isDayTimePickerPresented());
    ASSERT_TRUE(wizard.hasTriggerTimeInterval());
    EXPECT_EQ(wizard.triggerTimeInterval()->startingAtTime, "2025-12-12T01:00:00.000Z");
    EXPECT_EQ(wizard.triggerTimeInterval()->untilTime, "2025-12-12T00:00:00.000Z");
    EXPECT_TRUE(top("ruleTriggerSelectionView"));
}

// Back from the trigger condition page, reached through the day-and-time sheet's OK, returns the
// focus to the option that opened the sheet.
TEST_F(BlockerPagesTest, BackAfterTheDayTimeSheetReturnsToTheOptionThatOpenedIt)
{
    ASSERT_TRUE(activate(window));
    ASSERT_NO_FATAL_FAILURE(openTheWhenPage());
    in("alwaysOption", "optionButton")->forceActiveFocus(Qt::TabFocusReason);
    pressKey(window, Qt::Key_Tab);
    ASSERT_EQ(focusedName(window), QStringLiteral("During certain times"));
    pressKey(window, Qt::Key_Space);
    ASSERT_TRUE(openedPopup("dayTimeSheet"));
    DayTimePickerModel& picker = *controller->dayTimePicker();
    picker.toggleDay(0);
    picker.startHour = 9;
    picker.endHour = 5;
    emit picker.changed();
    QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
    drainEvents();
    ASSERT_EQ(focusedName(window), QStringLiteral("OK"));
    pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(top("ruleTriggerSelectionView"));
    drainEvents();
    EXPECT_EQ(focusedName(window), QStringLiteral("Access them"));

    QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
    drainEvents();
    ASSERT_EQ(focusedName(window), QStringLiteral("Back"));
    pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(top("whenBlockView"));
    drainEvents();
    EXPECT_EQ(focusedName(window), QStringLiteral("During certain times")) << "back on the option it came from";
    EXPECT_TRUE(window.activeFocusItem()->property("visualFocus").toBool()) << "drawn: the keyboard went back";
}

// Return in the field with one suggestion showing takes it, as the highlighted one would be.
TEST_F(BlockerPagesTest, ReturnTakesTheOnlySuggestionShowing)
{
    ASSERT_TRUE(activate(window));
    controller->addRule();
    controller->ruleTypeNext();
    drainEvents();
    QQuickItem* field = top("entryField");
    ASSERT_TRUE(field && field->isAncestorOf(window.activeFocusItem())) << "the field has the focus";
    test::typeText(window, QStringLiteral("news"));
    scheduler.advance(Wizard::searchDebounce);
    ASSERT_TRUE(openedPopup("suggestionPopup"));
    ASSERT_EQ(wizard.suggestionItems().size(), 1u);
    pressKey(window, Qt::Key_Return);
    ASSERT_EQ(wizard.selectedItems().size(), 1u) << "Return took the suggestion";
    EXPECT_EQ(wizard.selectedItems()[0].websiteURL, "news.com");
    EXPECT_TRUE(top("appWebsitesPickerView")) << "and stayed on the page";
}

// A rule added from the wizard at the end of a long list shows whole, clear of the floating "Add
// rule", as the list comes back.
TEST_F(BlockerPagesTest, ARuleJustAddedShowsWholeClearOfAddRule)
{
    std::vector<std::string> rules = websiteRules(11);
    serveRefresh(kBothActive, rules);
    await(blockerStore.fetchConfig());
    click(top("tile1"));
    QQuickItem* addRule = top("addRuleButton");
    ASSERT_TRUE(addRule && top("ruleRow10"));

    controller->addRule();
    controller->ruleTypeNext();
    pick(QStringLiteral("new.org"));
    controller->pickerForward();
    controller->whenNext();
    const std::string added = switchedRuleJson("r12", "new.org", R"(["new.org"])");
    service.respond("POST", kAdd, { 201, "[" + added + "]" });
    service.respond("PATCH", "/trigger-blocker/custom/appsAndWebsites/r12/t-r12", { 200, "" });
    service.respond("PATCH", statusPath("appsAndWebsites", "r12", "w-r12"), { 200, "" });
    rules.push_back(added);
    serveRefresh(kBothActive, rules);
    await(controller->saveCustomTriggers());
    ASSERT_EQ(flow.depth(), 1);

    const QRectF button = addRule->mapRectToScene(QRectF(0, 0, addRule->width(), addRule->height()));
    QQuickItem* row = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        drainEvents();
        row = top("ruleRow11");
        if (!row || !row->isVisible()) {
            return false;
        }
        const QRectF whole = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        return test::shownSceneRect(row) == whole && !whole.intersects(button);
    })) << "the new row stands under \"Add rule\" or out of view";
    EXPECT_TRUE(viewModel->addedRuleIds().isEmpty()) << "shown once";
    save(QStringLiteral("main-custom-added"));
}

// Return in the keyword field takes the typed keyword; with the field empty it goes on.
TEST_F(BlockerPagesTest, ReturnInTheKeywordFieldTakesTheKeywordThenGoesOn)
{
    ASSERT_TRUE(activate(window));
    controller->addRule();
    controller->chooseRuleType(Wizard::CustomRuleType::keywords);
    controller->ruleTypeNext();
    drainEvents();
    QQuickItem* field = top("entryField");
    ASSERT_TRUE(field && field->isAncestorOf(window.activeFocusItem())) << "the field has the focus";
    test::typeText(window, QStringLiteral("gamble"));
    pressKey(window, Qt::Key_Return);
    ASSERT_EQ(wizard.selectedKeywordsItems().size(), 1u);
    EXPECT_EQ(wizard.selectedKeywordsItems()[0].keyword, "gamble");
    EXPECT_TRUE(top("keywordsPickerView")) << "still on the page";
    pressKey(window, Qt::Key_Return);
    EXPECT_TRUE(top("appWebsitesPickerView")) << "Return in the empty field pressed \"Next\"";
}

// Each page of the tab by keyboard alone: Tab walks every control in reading order and comes back
// round, Shift+Tab the same way back, and each control shows that it has the focus.
TEST_F(BlockerPagesTest, TabWalksEachPageInReadingOrder)
{
    struct Page {
        const char* name;
        std::function<void()> open;
        const char* first;
        QStringList order;
    };
    const Page pages[] = {
        { "standard rules", [] {}, "tile0",
            { "Standard", "Custom", "Adult Websites & Apps", "Blocker: Adult Websites & Apps",
                "Monitor: Adult Websites & Apps" } },
        { "custom rules", [&] { click(top("tile1")); }, "tile0",
            { "Standard", "Custom", "social.com", "Blocker: social.com", "Monitor: social.com", "Steam",
                "Monitor: Steam", "casino", "Monitor: casino", "Add rule" } },
        { "rule type", [&] { controller->addRule(); }, "backButton",
            { "Back", "Websites or Apps", "Keywords", "Next" } },
        { "apps and websites",
            [&] {
                controller->ruleTypeNext();
                pick(QStringLiteral("b.org"));
            },
            "backButton", { "Back", "Apps or Website", "Remove b.org", "Next" } },
        { "when to block", [&] { controller->pickerForward(); }, "backButton",
            { "Back", "Always", "During certain times", "Next" } },
        { "trigger condition", [&] { controller->whenNext(); }, "backButton",
            { "Back", "Access them", "Stay for too long", "Access too many times", "Next" } },
        { "keywords",
            [&] {
                flow.cutBack();
                drainEvents();
                controller->addRule();
                controller->chooseRuleType(Wizard::CustomRuleType::keywords);
                controller->ruleTypeNext();
            },
            "backButton", { "Back", "Keywords" } }, // "Next" waits for a keyword
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        page.open();
        drainEvents();
        QQuickItem* first = shown(page.first);
        ASSERT_TRUE(first) << page.first;
        test::expectTabRound(window, first, page.order);
        test::expectVisibleFocus(window, first);
    }
}

// The wizard's field by keys: Tab reaches it, typing fills it, Down and Up walk the suggestions,
// Return takes the highlighted one; with none highlighted, Return presses "Next".
TEST_F(BlockerPagesTest, TheWizardFieldTakesASuggestionAndGoesOnByKeys)
{
    controller->addRule();
    drainEvents();
    QQuickItem* back = shown("backButton");
    ASSERT_TRUE(back);
    back->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window, Qt::Key_Tab);
    QTest::keyClick(&window, Qt::Key_Tab);
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_EQ(test::focusLabel(window.activeFocusItem()), QStringLiteral("Next"));
    QTest::keyClick(&window, Qt::Key_Return);
    drainEvents();
    ASSERT_TRUE(top("appWebsitesPickerView")) << "Return pressed \"Next\"";

    shown("backButton")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&window, Qt::Key_Tab);
    QQuickItem* field = top("entryField");
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->isAncestorOf(window.activeFocusItem())) << "Tab reaches the field";
    test::typeText(window, QStringLiteral("news"));
    scheduler.advance(Wizard::searchDebounce);
    drainEvents();
    auto* popup = root->findChild<QObject*>(QStringLiteral("suggestionPopup"));
    ASSERT_TRUE(popup);
    ASSERT_TRUE(waitUntil([&] { return popup->property("opened").toBool(); }));
    const auto suggestions = wizard.suggestionItems();
    ASSERT_FALSE(suggestions.empty());
    // Down to the first row, Up back to the field, Down to the first row again.
    QTest::keyClick(&window, Qt::Key_Down);
    QTest::keyClick(&window, Qt::Key_Up);
    EXPECT_EQ(wizard.suggestionItemsModel()->property("highlightedRow").toInt(), -1);
    QTest::keyClick(&window, Qt::Key_Down);
    drainEvents();
    QQuickItem* row0 = inPopup("suggestionPopup", "suggestion0");
    ASSERT_TRUE(row0);
    EXPECT_TRUE(row0->property("highlighted").toBool()) << "the keyboard's row is drawn lit";
    save(QStringLiteral("suggestion-popup-keys"));
    QTest::keyClick(&window, Qt::Key_Return);
    drainEvents();
    ASSERT_EQ(wizard.selectedItems().size(), 1u) << "Return took the highlighted suggestion";
    EXPECT_EQ(wizard.selectedItems()[0], suggestions[0]);
    EXPECT_TRUE(top("appWebsitesPickerView")) << "and stayed on the page";
    ASSERT_TRUE(field->isAncestorOf(window.activeFocusItem())) << "the focus stays in the field";

    QTest::keyClick(&window, Qt::Key_Return);
    drainEvents();
    EXPECT_TRUE(top("whenBlockView")) << "Return with no suggestion highlighted pressed \"Next\"";
}

TEST_F(BlockerPagesTest, AWaitingStandardSwitchOffShowsUnderTheRuleAndOpensItsCountdown)
{
    BlockActionNavigationFlow& gate = SafeWallTest::flow;
    gate.setWaitService(waits.get());
    viewModel->followPendingChanges(*waits, gate, clock, SafeWallTest::scheduler);
    EXPECT_FALSE(in("standardRulesView", "pendingBlockingButton")->isVisible());

    const QUuid id = QUuid::createUuid();
    ASSERT_TRUE(waits->start(
        id, [] { return nothingToRun(); }, ProtectionSwitchOff::standardRuleRecord(true),
        clock.now() + std::chrono::minutes(42)));
    QQuickItem* line = in("standardRulesView", "pendingBlockingButton");
    ASSERT_TRUE(line);
    drainEvents();
    EXPECT_TRUE(line->isVisible());
    EXPECT_FALSE(in("standardRulesView", "pendingMonitoringButton")->isVisible());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(line)->text(QAccessible::Name),
        QStringLiteral("Blocking turns off in 42 min"));
    save(QStringLiteral("main-standard-pending"));

    // Pressed as the scenario tests and screen readers press it.
    QAccessibleInterface* pressable = QAccessible::queryAccessibleInterface(line);
    ASSERT_TRUE(pressable && pressable->actionInterface());
    pressable->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    drainEvents();
    EXPECT_TRUE(gate.isPresented());
    EXPECT_EQ(gate.currentPage(), QStringLiteral("countdownView"));
    EXPECT_EQ(gate.presentedModeId(), id);
    EXPECT_TRUE(waits->cancel(id));
    drainEvents();
    EXPECT_FALSE(in("standardRulesView", "pendingBlockingButton")->isVisible());
    gate.setWaitService(nullptr);
}

TEST_F(BlockerPagesTest, CustomRowsEditAndDeleteByTheRulesOwnIdsThroughTheConfirmation)
{
    loadStore(waitConfig(60));
    click(top("tile1"));
    ASSERT_TRUE(top("ruleRow1"));
    ASSERT_TRUE(top("wordRow0"));
    EXPECT_FALSE(in("wordRow0", "editButton")->isVisible()) << "keywords are not edited";

    // Edit opens the picker on the rule itself.
    viewModel->customAppOrWebsiteTriggers()[1]->setIsExpanded(true);
    click(in("ruleRow1", "editButton"));
    EXPECT_EQ(flow.path().back(), (BlockerDestination { PageKind::selectAppsOrWebsitesPage, "r2" }));
    ASSERT_EQ(wizard.selectedItems().size(), 1u);
    EXPECT_EQ(wizard.selectedItems()[0].appInfo->name, "Steam");
    flow.cutBack();
    drainEvents();
    click(top("tile1"));

    // Delete: the dialog names the rule; Cancel clears the pending deletion, Delete hands it over.
    viewModel->customAppOrWebsiteTriggers()[0]->setIsExpanded(true);
    click(in("ruleRow0", "deleteButton"));
    EXPECT_EQ(viewModel->blockerIdPendingDelete(), "r1");
    ASSERT_TRUE(waitUntil([&] { return popup("deleteRuleDialog")->property("opened").toBool(); }));
    EXPECT_EQ(inPopup("deleteRuleDialog", "deleteMessage")->property("text").toString(),
        QStringLiteral("Monitor and Blocker will stop working for \u201Csocial.com\u201D\n\n"
                       "(You will need to pass your Safe Wall)"));
    save(QStringLiteral("delete-dialog"));
    click(inPopup("deleteRuleDialog", "cancelDeleteButton"));
    EXPECT_FALSE(viewModel->blockerIdPendingDelete());
    EXPECT_TRUE(viewModel->blockerNamePendingDeleteText().isEmpty());
    EXPECT_TRUE(gate.empty());
    ASSERT_TRUE(waitUntil([&] { return !popup("deleteRuleDialog")->property("visible").toBool(); }));

    viewModel->customAppOrWebsiteTriggers()[0]->setIsExpanded(true);
    click(in("ruleRow0", "deleteButton"));
    ASSERT_TRUE(waitUntil([&] { return popup("deleteRuleDialog")->property("opened").toBool(); }));
    click(inPopup("deleteRuleDialog", "confirmDeleteButton"));
    EXPECT_FALSE(viewModel->blockerIdPendingDelete());
    ASSERT_EQ(gate.size(), 1u) << "the deletion waits behind the gate";

    // A keyword's deletion passes its text, not its id.
    viewModel->customWordsTriggers()[0]->setIsExpanded(true);
    click(in("wordRow0", "deleteButton"));
    EXPECT_EQ(viewModel->customWordPendingDeleteText(), QStringLiteral("casino"));
    ASSERT_TRUE(waitUntil([&] { return popup("deleteWordDialog")->property("opened").toBool(); }));
    click(inPopup("deleteWordDialog", "confirmDeleteButton"));
    EXPECT_TRUE(viewModel->customWordPendingDeleteText().isEmpty());
    EXPECT_EQ(gate.size(), 2u);
}

TEST_F(BlockerPagesTest, TheSheetsTimeFieldsHandTypedNumbersToTheirPickers)
{
    const auto typeInto = [&](const char* fieldName, const std::string& keys) {
        QQuickItem* field = top(fieldName);
        ASSERT_TRUE(field) << fieldName;
        QQuickItem* input = QmlScene::findItem(field, QStringLiteral("input"));
        ASSERT_TRUE(input) << fieldName;
        QTest::mouseDClick(&window, Qt::LeftButton, {}, QmlScene::centreOf(input));
        ASSERT_TRUE(input->hasActiveFocus()) << fieldName;
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
        for (const char key : keys) {
            QTest::keyClick(&window, key);
        }
        drainEvents();
    };
    controller->addRule();
    controller->ruleTypeNext();
    pick(QStringLiteral("news.org"));
    controller->pickerForward();
    controller->whenNext();

    controller->chooseTrigger(Wizard::TriggerRyleType::stayTooLong);
    ASSERT_TRUE(waitUntil([&] { return top("hourField") != nullptr && top("hourField")->isVisible(); }));
    typeInto("hourField", "2");
    typeInto("minuteField", "75");
    EXPECT_EQ(controller->durationPicker()->hour(), 2);
    EXPECT_EQ(controller->durationPicker()->minute(), 75) << "the picker, not the field, limits the minutes";
    controller->durationPicker()->cancel();

    controller->chooseTrigger(Wizard::TriggerRyleType::accessManyTimes);
    ASSERT_TRUE(waitUntil([&] { return top("timesField") != nullptr && top("timesField")->isVisible(); }));
    typeInto("timesField", "-3");
    EXPECT_EQ(controller->numberOfTimesPicker()->value(), -3) << "typed as is; the sheet's OK refuses it";
}

TEST_F(BlockerPagesTest, TypingShowsThePopupUnderTheFieldAndAnOutsideClickClosesIt)
{
    controller->addRule();
    controller->ruleTypeNext();
    pick(QStringLiteral("b.org"));
    drainEvents();
    QQuickItem* field = top("entryField");
    ASSERT_TRUE(field);
    QQuickItem* input = QmlScene::findItem(field, QStringLiteral("fieldInput"));
    ASSERT_TRUE(input);
    QTest::mouseClick(&window, Qt::LeftButton, {}, QmlScene::centreOf(input));
    ASSERT_TRUE(input->hasActiveFocus());
    for (const char key : std::string("news")) {
        QTest::keyClick(&window, key);
    }
    scheduler.advance(Wizard::searchDebounce);
    drainEvents();

    auto* popup = root->findChild<QObject*>(QStringLiteral("suggestionPopup"));
    ASSERT_TRUE(popup);
    ASSERT_TRUE(waitUntil([&] { return popup->property("opened").toBool(); }));
    // Its card, just under the field, above the chips it covers.
    auto* popupItem = qvariant_cast<QQuickItem*>(popup->property("background"));
    ASSERT_TRUE(popupItem);
    const QRectF fieldRect = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
    const QPointF popupTop = popupItem->mapToScene(QPointF(0, 0));
    EXPECT_GE(popupTop.y(), fieldRect.bottom());
    EXPECT_LE(popupTop.y(), fieldRect.bottom() + 12);
    EXPECT_NEAR(popupTop.x(), fieldRect.left(), 2);
    save(QStringLiteral("suggestion-popup"));

    // A click on "Next" closes the popup and is consumed: the page stays.
    QQuickItem* next = top("nextButton");
    ASSERT_TRUE(next);
    QTest::mouseClick(&window, Qt::LeftButton, {}, QmlScene::centreOf(next));
    ASSERT_TRUE(waitUntil([&] { return !popup->property("visible").toBool(); }));
    EXPECT_EQ(flow.depth(), 3);
    EXPECT_EQ(wizard.selectedItems().size(), 1u) << "nothing more was chosen";
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("news")) << "the typed text stays";
}

TEST_F(BlockerPagesTest, NothingBehindAnOpenSheetCanBeReachedAndTheSheetsButtonsPressThroughTheirActions)
{
    EXPECT_NE(reachableOutside(window), QStringList()) << "the page alone has controls to reach";
    ASSERT_NO_FATAL_FAILURE(openTheWhenPage());

    // The day-and-time sheet: the page's "Always" and "Next" behind it do nothing.
    controller->chooseWhenToBlock(Wizard::WhenToBlockType::certainTimes);
    QQuickItem* sheet = openedPopup("dayTimeSheet");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(reachableOutside(window, sheet).join(QStringLiteral(", ")).toStdString(), "");
    const auto depth = flow.depth();
    press(in("alwaysOption", "optionButton"), "Always");
    press(top("nextButton"), "Next");
    EXPECT_TRUE(wizard.isDayTimePickerPresented());
    EXPECT_EQ(flow.depth(), depth) << "the wizard stays under the sheet";
    EXPECT_TRUE(wizard.whenToBlockType() == Wizard::WhenToBlockType::certainTimes);

    DayTimePickerModel& picker = *controller->dayTimePicker();
    press(top("day3"), "a day");
    EXPECT_TRUE(picker.isDaySelected(3));
    press(top("startAM"), "AM");
    EXPECT_FALSE(picker.startIsPM);
    press(top("startPM"), "PM");
    EXPECT_TRUE(picker.startIsPM);
    press(top("endPM"), "the end's PM");
    EXPECT_TRUE(picker.endIsPM);
    press(top("endAM"), "the end's AM");
    EXPECT_FALSE(picker.endIsPM);
    press(top("dayTimeCancel"), "Cancel");
    EXPECT_FALSE(wizard.isDayTimePickerPresented());
    EXPECT_FALSE(popup("dayTimeSheet")->property("visible").toBool());
    // The very next press on the page counts.
    press(in("alwaysOption", "optionButton"), "Always");
    EXPECT_TRUE(wizard.whenToBlockType() == Wizard::WhenToBlockType::always) << "the page is back in reach";

    // OK refused: the alert over the sheet is all there is to reach; its button closes it.
    controller->chooseWhenToBlock(Wizard::WhenToBlockType::certainTimes);
    ASSERT_TRUE(openedPopup("dayTimeSheet"));
    picker.selectedDays = {};
    emit picker.changed();
    press(top("dayTimeOk"), "OK");
    QQuickItem* alert = openedPopup("dayTimeAlert");
    ASSERT_TRUE(alert) << "no day refuses OK";
    EXPECT_EQ(reachableOutside(window, alert).join(QStringLiteral(", ")).toStdString(), "");
    press(QmlScene::findItem(alert, QStringLiteral("alertButton")), "the alert's OK");
    ASSERT_TRUE(waitUntil([&] { return !popup("dayTimeAlert")->property("visible").toBool(); }));
    press(top("day0"), "a day");
    picker.startHour = 9;
    picker.endHour = 5;
    press(top("dayTimeOk"), "OK");
    EXPECT_FALSE(wizard.isDayTimePickerPresented());
    EXPECT_TRUE(wizard.hasTriggerTimeInterval());
    ASSERT_TRUE(top("ruleTriggerSelectionView"));

    // The limit sheets.
    for (const auto& [trigger, sheetName] : { std::pair { Wizard::TriggerRyleType::stayTooLong, "durationSheet" },
             std::pair { Wizard::TriggerRyleType::accessManyTimes, "numberOfTimesSheet" } }) {
        controller->chooseTrigger(trigger);
        QQuickItem* limit = openedPopup(sheetName);
        ASSERT_TRUE(limit) << sheetName;
        EXPECT_EQ(reachableOutside(window, limit).join(QStringLiteral(", ")).toStdString(), "") << sheetName;
        press(QmlScene::findItem(limit, QStringLiteral("sheetCancel")), "Cancel");
        EXPECT_FALSE(wizard.isDurationPickerPresented() || wizard.isNumberOfTimesPickerPresented()) << sheetName;
        const char* const name = sheetName;
        ASSERT_TRUE(waitUntil([&] { return !popup(name)->property("visible").toBool(); })) << sheetName;
    }
    controller->chooseTrigger(Wizard::TriggerRyleType::stayTooLong);
    QQuickItem* duration = openedPopup("durationSheet");
    ASSERT_TRUE(duration);
    controller->durationPicker()->setMinute(25);
    press(QmlScene::findItem(duration, QStringLiteral("sheetOk")), "OK");
    EXPECT_FALSE(wizard.isDurationPickerPresented());
    EXPECT_EQ(wizard.totalMinutesAllowed(), 25);
    controller->chooseTrigger(Wizard::TriggerRyleType::accessManyTimes);
    QQuickItem* times = openedPopup("numberOfTimesSheet");
    ASSERT_TRUE(times);
    press(QmlScene::findItem(times, QStringLiteral("sheetOk")), "OK");
    EXPECT_FALSE(wizard.isNumberOfTimesPickerPresented()) << "the default count is taken";
}

// Each sheet of the wizard, and the delete dialog, by keyboard alone: the focus goes in as it
// opens, Tab and Shift+Tab go round its own controls in reading order, Return presses the focused
// button (OK from a field), Escape does what Cancel does, and the focus comes back to what opened
// it.
TEST_F(BlockerPagesTest, EachSheetWorksByKeys)
{
    ASSERT_TRUE(activate(window));
    const auto walk = [&](int presses, bool backwards = false) {
        return tabWalk(window, presses, backwards).join(QStringLiteral(" > ")).toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(openTheWhenPage());

    // The day-and-time sheet, opened by Space on its option.
    QQuickItem* certainTimes = in("certainTimesOption", "optionButton");
    ASSERT_TRUE(certainTimes);
    certainTimes->forceActiveFocus(Qt::TabFocusReason);
    pressKey(window, Qt::Key_Space);
    ASSERT_TRUE(openedPopup("dayTimeSheet"));
    EXPECT_EQ(walk(19),
        "Monday > Tuesday > Wednesday > Thursday > Friday > Saturday > Sunday > Start time hour > "
        "Start time minute > Start time AM > Start time PM > End time hour > End time minute > End time AM > "
        "End time PM > Cancel > OK > Monday > Tuesday > Wednesday");
    EXPECT_EQ(walk(3, true), "Wednesday > Tuesday > Monday > OK");
    pressKey(window, Qt::Key_Tab);
    ASSERT_EQ(focusedName(window), QStringLiteral("Monday"));
    expectRingsOnTheWay(17);
    EXPECT_EQ(focusedName(window), QStringLiteral("Monday")) << "round the sheet";
    QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
    drainEvents();
    ASSERT_EQ(focusedName(window), QStringLiteral("OK"));
    save(QStringLiteral("day-time-sheet-ok-focus"));
    // Return on OK with no day: the alert, which holds the focus; Escape closes it alone.
    DayTimePickerModel& picker = *controller->dayTimePicker();
    picker.selectedDays = {};
    emit picker.changed();
    pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(openedPopup("dayTimeAlert"));
    EXPECT_EQ(walk(1), "OK > OK");
    pressKey(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !popup("dayTimeAlert")->property("visible").toBool(); }));
    drainEvents();
    EXPECT_TRUE(wizard.isDayTimePickerPresented());
    EXPECT_EQ(focusedName(window), QStringLiteral("OK")) << "back on the sheet's OK";
    pressKey(window, Qt::Key_Escape);
    EXPECT_FALSE(wizard.isDayTimePickerPresented()) << "Escape cancels the sheet";
    drainEvents();
    EXPECT_EQ(focusedName(window), QStringLiteral("During certain times")) << "back on what opened it";

    // The limit sheets: their field first; Return in it is OK.
    controller->chooseWhenToBlock(Wizard::WhenToBlockType::always);
    controller->whenNext();
    ASSERT_TRUE(top("ruleTriggerSelectionView"));
    controller->chooseTrigger(Wizard::TriggerRyleType::stayTooLong);
    ASSERT_TRUE(openedPopup("durationSheet"));
    EXPECT_EQ(walk(4), "Hour > Minute > Cancel > OK > Hour");
    expectRingsOnTheWay(4);
    pressKey(window, Qt::Key_Escape);
    EXPECT_FALSE(wizard.isDurationPickerPresented());
    EXPECT_EQ(wizard.triggerType(), Wizard::TriggerRyleType::access) << "Escape took the condition back";
    EXPECT_FALSE(top("triggerOption1")->property("isSelected").toBool()) << "\"Stay for too long\" stays chosen";
    controller->chooseTrigger(Wizard::TriggerRyleType::stayTooLong);
    ASSERT_TRUE(openedPopup("durationSheet"));
    const int minutes = controller->durationPicker()->minute();
    QTest::keyClick(&window, Qt::Key_2);
    pressKey(window, Qt::Key_Return);
    EXPECT_FALSE(wizard.isDurationPickerPresented());
    EXPECT_EQ(wizard.totalMinutesAllowed(), 120 + minutes) << "Return in the hour field took 2 hours";

    controller->chooseTrigger(Wizard::TriggerRyleType::accessManyTimes);
    ASSERT_TRUE(openedPopup("numberOfTimesSheet"));
    EXPECT_EQ(walk(3), "Number of times > Cancel > OK > Number of times");
    expectRingsOnTheWay(3);
    pressKey(window, Qt::Key_Escape);
    EXPECT_FALSE(wizard.isNumberOfTimesPickerPresented());
    EXPECT_EQ(wizard.triggerType(), Wizard::TriggerRyleType::stayTooLong) << "Escape took the condition back";
    EXPECT_FALSE(top("triggerOption2")->property("isSelected").toBool()) << "\"Access too many times\" stays chosen";
}

TEST_F(BlockerPagesTest, TheDeleteDialogWorksByKeys)
{
    ASSERT_TRUE(activate(window));
    click(top("tile1"));
    viewModel->customAppOrWebsiteTriggers()[0]->setIsExpanded(true);
    drainEvents();
    QQuickItem* deleteButton = in("ruleRow0", "deleteButton");
    ASSERT_TRUE(deleteButton);
    deleteButton->forceActiveFocus(Qt::TabFocusReason);
    press(deleteButton, "Delete");
    ASSERT_TRUE(openedPopup("deleteRuleDialog"));
    EXPECT_EQ(tabWalk(window, 2).join(QStringLiteral(" > ")).toStdString(), "Cancel > Delete > Cancel");
    pressKey(window, Qt::Key_Escape);
    EXPECT_FALSE(viewModel->blockerIdPendingDelete()) << "Escape cancels";
    drainEvents();
    EXPECT_EQ(window.activeFocusItem(), deleteButton) << "back on what opened it";
}

TEST_F(BlockerPagesTest, TheSuggestionsLeaveOnlyTheirFieldInReachAndTheDeleteDialogNothing)
{
    controller->addRule();
    controller->ruleTypeNext();
    pick(QStringLiteral("b.org"));
    wizard.setSearchText(QStringLiteral("news"));
    scheduler.advance(Wizard::searchDebounce);
    top("entryField")->setProperty("text", QStringLiteral("news"));
    QQuickItem* suggestions = openedPopup("suggestionPopup");
    ASSERT_TRUE(suggestions);
    // The field's input, named by its caption, alone.
    EXPECT_EQ(reachableOutside(window, suggestions).join(QStringLiteral(", ")).toStdString(), "Apps or Website (2a)")
        << "typing goes on; the chips and Next behind wait";
    press(QmlScene::findItem(suggestions, QStringLiteral("suggestion0")), "a suggestion");
    EXPECT_EQ(wizard.selectedItems().size(), 2u);
    flow.cutBack();
    drainEvents();

    // With a Safe Wall, so that a confirmed deletion goes to the gate.
    loadStore(waitConfig(60));
    click(top("tile1"));
    viewModel->customAppOrWebsiteTriggers()[0]->setIsExpanded(true);
    drainEvents();
    press(in("ruleRow0", "deleteButton"), "Delete");
    QQuickItem* dialog = openedPopup("deleteRuleDialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(reachableOutside(window, dialog).join(QStringLiteral(", ")).toStdString(), "");
    press(QmlScene::findItem(dialog, QStringLiteral("cancelDeleteButton")), "Cancel");
    EXPECT_FALSE(viewModel->blockerIdPendingDelete());
    EXPECT_FALSE(popup("deleteRuleDialog")->property("visible").toBool());

    // The very next press on the page counts: Delete again, and the dialog's Delete hands the
    // deletion to the gate.
    press(in("ruleRow0", "deleteButton"), "Delete");
    EXPECT_EQ(viewModel->blockerIdPendingDelete(), "r1") << "the page behind the closed dialog took no press";
    dialog = openedPopup("deleteRuleDialog");
    ASSERT_TRUE(dialog);
    press(QmlScene::findItem(dialog, QStringLiteral("confirmDeleteButton")), "Delete");
    EXPECT_FALSE(viewModel->blockerIdPendingDelete());
    EXPECT_EQ(gate.size(), 1u) << "the deletion waits behind the gate";
}

TEST_F(BlockerPagesTest, ARefreshReplacesTheCustomRowsWithoutAComplaintFromTheirViews)
{
    click(top("tile1"));
    viewModel->customAppOrWebsiteTriggers()[0]->setIsExpanded(true);
    drainEvents();
    ASSERT_TRUE(top("ruleRow1"));
    // What the header's Refresh does: the store is read again, and every row is made anew.
    for (int refresh = 0; refresh < 2; ++refresh) {
        fill(kBothActive, { switchedRuleJson("r1", "social.com", R"(["social.com"])") });
        drainEvents();
    }
    EXPECT_TRUE(top("ruleRow0"));
    EXPECT_FALSE(top("ruleRow1"));
    EXPECT_EQ(qmlWarnings.found().join(QLatin1Char('\n')).toStdString(), "");
}

// Signed in, nothing kept, and the service has not answered for the configuration: no page of
// the tab says how a rule stands, and none offers a switch, until it answers.
class BlockerPagesWaitingTest : public BlockerPagesTest {
protected:
    BlockerPagesWaitingTest() { configurationKnown = false; }
};

TEST_F(BlockerPagesWaitingTest, NoPageClaimsARulesStateUntilTheConfigurationIsKnown)
{
    ASSERT_FALSE(blockerStore.isConfigurationKnown());
    const auto expectWaiting = [&](const char* section) {
        SCOPED_TRACE(section);
        drainEvents();
        QQuickItem* waiting = shown("rulesWaitingText");
        ASSERT_TRUE(waiting);
        EXPECT_EQ(waiting->property("text").toString(),
            QStringLiteral("Your rules show as soon as Quellstay\u2019s service answers."));
        EXPECT_TRUE(shown("rulesSpinner"));
        for (const char* name : { "adultRuleRow", "blockSwitch", "monitorSwitch", "ruleRow0", "addRuleButton" }) {
            EXPECT_FALSE(shown(name)) << name;
        }
        test::expectTabRound(window, shown("tile0"), { "Standard", "Custom" });
    };
    expectWaiting("standard");
    save(QStringLiteral("main-waiting"));
    click(top("tile1"));
    expectWaiting("custom");
    save(QStringLiteral("main-custom-waiting"));

    fill(kBothActive, { switchedRuleJson("r1", "social.com", R"(["social.com"])") });
    drainEvents();
    EXPECT_FALSE(shown("rulesWaitingText"));
    EXPECT_TRUE(shown("ruleRow0"));
    EXPECT_TRUE(shown("addRuleButton"));
    click(top("tile0"));
    EXPECT_TRUE(shown("adultRuleRow"));
    EXPECT_TRUE(shown("blockSwitch"));
}

// The tab with the Safe Wall's gate sheet over it, as the main window shows it: a change that
// must pass the gate opens the real sheet, new models for each filing.
class BlockerSheetTest : public BlockerPagesTest {
protected:
    BlockActionNavigationFlow& gateFlow = SafeWallTest::flow;
    GateSheetModels gateModels { gateFlow, store, *waits, clock, SafeWallTest::scheduler };
    std::unique_ptr<QQuickItem> sheetHost;

    void SetUp() override
    {
        BlockerPagesTest::SetUp();
        viewModel->navigateToSafeWall = gateFlow.gateHandler();
        std::string error;
        sheetHost = test::makeGateSheetHost(engine, gateFlow, gateModels, window, error);
        ASSERT_TRUE(sheetHost) << error;
        ASSERT_TRUE(activate(window));
    }

    void TearDown() override
    {
        sheetHost.reset();
        BlockerPagesTest::TearDown();
    }

    // Whether the control with the focus shows its ring (a field shows its caret instead).
    bool ringShown() const
    {
        QQuickItem* focused = window.activeFocusItem();
        QQuickItem* ring = focused ? focusRingOf(focused) : nullptr;
        return focused && (!ring || ring->isVisible());
    }

    // Waits until the control named `name` has the focus with its ring drawn; the name of where
    // the focus is otherwise.
    std::string focusAfterwards(const QString& name)
    {
        waitUntil([&] { return focusedName(window) == name && ringShown(); });
        return (focusedName(window) + (ringShown() ? QString() : QStringLiteral(" (no ring)"))).toStdString();
    }
};

// Space on a rule's switch turns it on at once: the rules wait under the spinner while the service
// takes the change (held here until the test lets it go) and while they reload, and come back as
// new rows. The switch keeps the focus through the wait (it alone says it has it, says it is busy,
// and takes no key meanwhile), and the focus comes back with the rows to the switch, drawn, so that
// the next Tab goes on from there.
TEST_F(BlockerSheetTest, ASwitchTurnedOnBySpaceKeepsTheFocusAsTheRulesReload)
{
    struct Case {
        const char* name;
        const char* tile;
        const char* row;
        const char* control;
        QString focused;
        QString next;
        std::string path;
        // The configuration before: the standard rule off, or every protection on.
        bool standardOff;
    };
    const std::string standardOff = R"({"user":"u-1","defaultBlockers":{"words":{"monitoring":""}}})";
    const std::string newsOff = switchedRuleJson("r3", "news.com", R"(["news.com"])", R"("blockerData":"b",)");
    const std::string wordOff
        = customWordsDocument("cw-1", { customWordJson("d-1", "casino", R"("blockerData":"b",)") });
    const Case cases[] = {
        { "standard rule", "tile0", "adultRuleRow", "blockSwitch", QStringLiteral("Blocker: Adult Websites & Apps"),
            QStringLiteral("Monitor: Adult Websites & Apps"), "/trigger-blocker/default/trigger/words", true },
        { "custom rule", "tile1", "ruleRow1", "blockSwitch", QStringLiteral("Blocker: news.com"),
            QStringLiteral("Monitor: news.com"), statusPath("appsAndWebsites", "r3", "t-r3"), false },
        { "keyword", "tile1", "wordRow0", "blockSwitch", QStringLiteral("Blocker: casino"),
            QStringLiteral("Monitor: casino"), statusPath("words", "cw-1", "d-1"), false },
    };
    const std::string social = switchedRuleJson("r1", "social.com", R"(["social.com"])");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serveRefresh(c.standardOff ? standardOff : kBothActive, { social, newsOff }, wordOff);
        await(blockerStore.fetchConfig());
        click(top(c.tile));
        QQuickItem* toggle = in(c.row, c.control);
        ASSERT_TRUE(toggle && !toggle->property("checked").toBool());
        toggle->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_EQ(focusedName(window).toStdString(), c.focused.toStdString());

        // The service takes the change once let go; its configuration then has it on.
        test::HeldAnswer held(service, { 200, "" });
        serveRefresh(kBothActive,
            { social, switchedRuleJson("r3", "news.com", R"(["news.com"])", R"("blocking":"","blockerData":"b",)") },
            customWordsDocument("cw-1", { customWordJson("d-1", "casino", R"("blocking":"","blockerData":"b",)") }));
        pressKey(window, Qt::Key_Space);
        const QPointer<QQuickItem> pressed(toggle);
        ASSERT_TRUE(waitUntil([&] {
            return held.arrived() == 1 && pressed && QAccessible::queryAccessibleInterface(pressed)->state().busy;
        }));
        window.grabWindow();
        drainEvents();
        EXPECT_EQ(focusedName(window).toStdString(), c.focused.toStdString()) << "in the wait";
        EXPECT_EQ(test::focusedElements(window).join(QStringLiteral(", ")).toStdString(), c.focused.toStdString());
        pressKey(window, Qt::Key_Space);
        held.release();
        waitForIdle();
        EXPECT_EQ(focusAfterwards(c.focused), c.focused.toStdString());
        ASSERT_TRUE(window.activeFocusItem());
        EXPECT_TRUE(window.activeFocusItem()->property("checked").toBool()) << "the switch shows the change";
        pressKey(window, Qt::Key_Tab);
        EXPECT_EQ(focusedName(window).toStdString(), c.next.toStdString()) << "Tab goes on from the switch";
    }
}

// A rule's switch turned off by keys passes the gate's sheet; whichever way the sheet's road
// ends, the focus is back on the switch that opened it (its row made anew meanwhile), drawn. The
// focus is named after each step.
TEST_F(BlockerSheetTest, EachRoadThroughTheSheetEndsWithTheFocusOnTheSwitchThatOpenedIt)
{
    using Step = std::function<void()>;
    struct Road {
        const char* name;
        bool approval;
        // Each step, then the name of the control that has the focus after it.
        std::vector<std::pair<Step, QString>> steps;
    };
    const QString blockSocial = QStringLiteral("Blocker: social.com");
    const std::string path = statusPath("appsAndWebsites", "r1", "t-r1");
    const auto key = [&](Qt::Key pressed) { return [&, pressed] { pressKey(window, pressed); }; };
    const auto waitPasses = [&] {
        SafeWallTest::scheduler.advance(std::chrono::minutes(61));
        drainEvents();
        waitForIdle();
    };
    const Road roads[] = {
        { "the wait runs out on the countdown", false,
            { { key(Qt::Key_Return), QStringLiteral("Continue in background") }, { waitPasses, blockSocial } } },
        { "the wait goes on in the background", false,
            { { key(Qt::Key_Return), QStringLiteral("Continue in background") }, { key(Qt::Key_Return), blockSocial },
                { waitPasses, blockSocial } } },
        { "Escape on the wait page", false, { { key(Qt::Key_Escape), blockSocial } } },
        { "the partner's approval, ended with Okay", true,
            { { key(Qt::Key_Space), QStringLiteral("Ann Lee") }, { key(Qt::Key_Tab), QStringLiteral("Bo Stone") },
                { key(Qt::Key_Tab), QStringLiteral("Continue") },
                { key(Qt::Key_Return), QStringLiteral("Write the reason for your request") },
                { [&] { typeText(window, QStringLiteral("work")); },
                    QStringLiteral("Write the reason for your request") },
                { key(Qt::Key_Tab), QStringLiteral("Confirm") },
                { [&] {
                     pressKey(window, Qt::Key_Return);
                     waitUntil([&] { return gateFlow.currentPage() == QStringLiteral("approvalMessageSent"); });
                     drainEvents();
                 },
                    QStringLiteral("Okay") },
                { key(Qt::Key_Return), blockSocial } } },
    };
    click(top("tile1"));
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        if (road.approval) {
            loadStore(SafeWallConfig("sw-1", SafeWallConfig::UnlockRule::partnerApprove, 0, "p-1"),
                { partnerJson("p-1", "Ann Lee"), partnerJson("p-2", "Bo Stone") });
        } else {
            loadStore(waitConfig(60));
        }
        fill(kBothActive,
            { switchedRuleJson("r1", "social.com", R"(["social.com"])"),
                switchedRuleJson("r2", "news.com", R"(["news.com"])") });
        drainEvents();
        QQuickItem* toggle = in("ruleRow0", "blockSwitch");
        ASSERT_TRUE(toggle && toggle->property("checked").toBool());
        toggle->forceActiveFocus(Qt::TabFocusReason);
        // The service takes the change; its configuration then has it off.
        service.respond("PATCH", path, { 200, "" });
        serveRefresh(kBothActive,
            { switchedRuleJson("r1", "social.com", R"(["social.com"])", R"("blockerData":"b","monitoring":"",)"),
                switchedRuleJson("r2", "news.com", R"(["news.com"])") });

        pressKey(window, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return gateFlow.isPresented(); }));
        const QString first = road.approval ? QStringLiteral("Ann Lee") : QStringLiteral("Start Countdown");
        EXPECT_EQ(focusAfterwards(first), first.toStdString()) << "the sheet's first control";
        for (const auto& [step, focused] : road.steps) {
            step();
            EXPECT_EQ(focusAfterwards(focused), focused.toStdString());
        }
        EXPECT_FALSE(gateFlow.isPresented());
        pressKey(window, Qt::Key_Tab);
        EXPECT_EQ(focusedName(window).toStdString(), "Monitor: social.com") << "Tab goes on from the switch";
    }
}

// While the wizard's last page saves the rule (its answer held here until the test lets it go),
// the whole page waits, "Back" with it: it says it is busy, and neither its press by assistive
// technology nor Shift+Tab then Return from "Next" takes the wizard back. The save then ends the
// wizard from its last page, with one request.
TEST_F(BlockerPagesTest, BackWaitsWithTheLastPageWhileTheRuleSaves)
{
    ASSERT_TRUE(activate(window));
    ASSERT_NO_FATAL_FAILURE(openTheWhenPage());
    controller->whenNext();
    drainEvents();
    ASSERT_TRUE(shown("ruleTriggerSelectionView"));
    const std::string added = switchedRuleJson("r9", "news.org", R"(["news.org"])");
    service.respond("PATCH", "/trigger-blocker/custom/appsAndWebsites/r9/t-r9", { 200, "" });
    service.respond("PATCH", statusPath("appsAndWebsites", "r9", "w-r9"), { 200, "" });
    serveRefresh(kBothActive, { added });
    test::HeldAnswer held(service, { 201, "[" + added + "]" });

    QQuickItem* next = shown("nextButton");
    ASSERT_TRUE(next);
    focusByTab(next);
    pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return held.arrived() == 1 && controller->isSaving(); }));
    QQuickItem* back = shown("backButton");
    ASSERT_TRUE(back);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(back)->state().busy) << "Back does not say it waits";

    press(back, "Back");
    EXPECT_EQ(flow.depth(), 5) << "Back pressed by assistive technology took the wizard back";
    QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
    drainEvents();
    pressKey(window, Qt::Key_Return);
    EXPECT_EQ(flow.depth(), 5) << "Shift+Tab then Return took the wizard back, from "
                               << focusedName(window).toStdString();
    EXPECT_TRUE(shown("ruleTriggerSelectionView"));

    held.release();
    ASSERT_TRUE(waitUntil([&] { return !controller->isSaving(); }));
    drainEvents();
    EXPECT_EQ(flow.depth(), 1) << "the save ends the wizard";
    const auto lines = requestLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "POST " + kAdd), 1) << "one request for the rule";
    EXPECT_EQ(viewModel->addedRuleIds(), QStringList { QStringLiteral("r9") });
}

// Return on the day-and-time sheet's OK takes the times and goes on to the condition page, whose
// first control takes the focus drawn, as a page opened by keys does.
TEST_F(BlockerPagesTest, ReturnOnTheDayAndTimeSheetsOKOpensTheConditionPageWithItsFocusDrawn)
{
    ASSERT_TRUE(activate(window));
    ASSERT_NO_FATAL_FAILURE(openTheWhenPage());
    QQuickItem* certainTimes = in("certainTimesOption", "optionButton");
    ASSERT_TRUE(certainTimes);
    certainTimes->forceActiveFocus(Qt::TabFocusReason);
    pressKey(window, Qt::Key_Space);
    ASSERT_TRUE(openedPopup("dayTimeSheet"));
    ASSERT_EQ(focusedName(window), QStringLiteral("Monday"));
    // Mondays from 9 to 5.
    DayTimePickerModel& picker = *controller->dayTimePicker();
    picker.selectedDays = {};
    picker.selectedDays[0] = true;
    picker.startHour = 9;
    picker.endHour = 5;
    picker.endIsPM = true;
    emit picker.changed();
    QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
    drainEvents();
    ASSERT_EQ(focusedName(window), QStringLiteral("OK"));
    pressKey(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown("ruleTriggerSelectionView") != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return !popup("dayTimeSheet")->property("visible").toBool(); }));
    drainEvents();
    EXPECT_EQ(focusedName(window).toStdString(), "Access them");
    ASSERT_TRUE(window.activeFocusItem());
    EXPECT_TRUE(window.activeFocusItem()->property("visualFocus").toBool()) << "reached by keys: its ring shows";
}

} // namespace
} // namespace qst
