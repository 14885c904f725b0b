#include "Quellstay/Shell/QSTStatusBarManager.h"

#include "LogCapture.h"
#include "OffscreenByDefault.h"

#include "QSTNetwork/NetworkClient.h"
#include "QSTToolKit/PersonInput.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace qst {
namespace {

struct Counts {
    int show = 0;
    int update = 0;
    int quit = 0;
};

QSTStatusBarManager::Desktop desktop(Counts& counts, bool trayAvailable = true)
{
    return { [trayAvailable] { return trayAvailable; }, [&counts] { ++counts.quit; } };
}

TEST(QSTStatusBarManager, TheMenuHasItsFiveEntriesInOrder)
{
    Counts counts;
    const Bundle noVersion;
    QSTStatusBarManager manager([] {}, [] {}, desktop(counts), noVersion);
    ASSERT_NE(manager.statusBarItem(), nullptr);
    EXPECT_EQ(manager.statusBarItem()->contextMenu(), manager.menu());
    EXPECT_FALSE(manager.statusBarItem()->icon().isNull());

    const QList<QAction*> actions = manager.menu()->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Quellstay 0.0.0 (0) Prod"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Check for updates..."));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Show"));
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[4]->text(), QStringLiteral("Quit"));
    EXPECT_EQ(actions[4]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (int index : { 0, 1, 2 }) {
        EXPECT_TRUE(actions[index]->shortcut().isEmpty());
    }
}

TEST(QSTStatusBarManager, EachEntryRunsItsActionAndTheVersionLineNone)
{
    Counts counts;
    QSTStatusBarManager manager([&] { ++counts.show; }, [&] { ++counts.update; }, desktop(counts));
    const QList<QAction*> actions = manager.menu()->actions();

    actions[0]->trigger();
    EXPECT_EQ(counts.show + counts.update + counts.quit, 0);
    actions[1]->trigger();
    EXPECT_EQ(counts.update, 1);
    actions[2]->trigger();
    EXPECT_EQ(counts.show, 1);
    actions[4]->trigger();
    EXPECT_EQ(counts.quit, 1);
    EXPECT_EQ(counts.update, 1);
    EXPECT_EQ(counts.show, 1);

    // Entries whose action is not set do nothing.
    Counts none;
    QSTStatusBarManager empty(nullptr, nullptr, desktop(none));
    for (QAction* action : empty.menu()->actions()) {
        action->trigger();
    }
    EXPECT_EQ(none.quit, 1);
}

// A panel that shows the menu itself tells of a click over D-Bus, with no input event in the
// application: what "Show" and "Check for updates..." open still answers the person. The window
// that the manager shows by itself where no tray is does not.
TEST(QSTStatusBarManager, TheMenusActionsRunAsThePersonsRequest)
{
    Counts counts;
    std::vector<bool> answered;
    const auto record = [&] { answered.push_back(PersonInput::current().isPersons()); };
    QSTStatusBarManager manager(record, record, desktop(counts));
    ASSERT_FALSE(PersonInput::current().isPersons());
    const QList<QAction*> actions = manager.menu()->actions();
    actions[1]->trigger();
    actions[2]->trigger();
    EXPECT_EQ(answered, std::vector<bool>({ true, true }));
    EXPECT_FALSE(PersonInput::current().isPersons());

    answered.clear();
    test::LogCapture log;
    QSTStatusBarManager withoutTray(record, nullptr, desktop(counts, false));
    EXPECT_EQ(answered, std::vector<bool>({ false }));
}

// A panel that draws the icon itself (StatusNotifierItem) says where nothing is (the icon's
// geometry is not known): its primary click still opens the menu, as a docked icon's does, where
// the pointer is.
TEST(QSTStatusBarManager, APrimaryClickOnAnIconWithoutAPlaceOpensTheMenuAtThePointer)
{
    Counts counts;
    QSTStatusBarManager manager([] {}, [] {}, desktop(counts));
    ASSERT_FALSE(manager.statusBarItem()->geometry().isValid());
    ASSERT_FALSE(manager.menu()->isVisible());
    emit manager.statusBarItem()->activated(QSystemTrayIcon::Context);
    EXPECT_FALSE(manager.menu()->isVisible()) << "the tray opens the context menu itself";
    emit manager.statusBarItem()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(manager.menu()->isVisible());
    manager.menu()->hide();
}

// The open menu, walked by the arrow keys: only the item the keys came to says that it has the
// focus, as a screen reader expects of a menu; the menu that holds it does not.
TEST(QSTStatusBarManager, OnlyTheItemUnderTheKeysSaysItHasTheFocus)
{
    Counts counts;
    QSTStatusBarManager manager([] {}, [] {}, desktop(counts));
    QMenu& menu = *manager.menu();
    menu.popup(QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    const QList<QAction*> actions = menu.actions();
    for (int presses = 1; presses <= 3; ++presses) {
        QTest::keyClick(&menu, Qt::Key_Down);
        QCoreApplication::processEvents();
        ASSERT_EQ(menu.activeAction(), actions.at(presses - 1));
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&menu);
        ASSERT_TRUE(element);
        QStringList focused;
        if (element->state().focused) {
            focused << QStringLiteral("the menu");
        }
        for (int index = 0; index < element->childCount(); ++index) {
            QAccessibleInterface* item = element->child(index);
            if (item && item->state().focused) {
                focused << item->text(QAccessible::Name);
            }
        }
        EXPECT_EQ(focused.join(QStringLiteral(", ")).toStdString(), actions.at(presses - 1)->text().toStdString());
    }
    menu.hide();
}

TEST(QSTStatusBarManager, TheVersionLineNamesTheEnvironmentWhenTheMenuIsBuilt)
{
    const Bundle bundle({ { QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.1") },
        { QStringLiteral("CFBundleVersion"), QStringLiteral("57") } });
    EXPECT_EQ(QSTStatusBarManager::versionLine(bundle, ApiEnv::prod), QStringLiteral("Quellstay 2.1 (57) Prod"));
    EXPECT_EQ(QSTStatusBarManager::versionLine(bundle, ApiEnv::dev), QStringLiteral("Quellstay 2.1 (57) Dev"));
    EXPECT_EQ(QSTStatusBarManager::versionLine(bundle, ApiEnv::stage), QStringLiteral("Quellstay 2.1 (57) Stage"));

    NetworkClient::setApiEnv(ApiEnv::stage);
    Counts counts;
    QSTStatusBarManager manager([] {}, [] {}, desktop(counts), bundle);
    NetworkClient::setApiEnv(ApiEnv::prod);
    EXPECT_EQ(manager.menu()->actions().front()->text(), QStringLiteral("Quellstay 2.1 (57) Stage"));
}

TEST(QSTStatusBarManager, WithoutATrayItSaysSoOnceAndShowsTheActiveWindow)
{
    test::LogCapture log;
    Counts counts;
    QSTStatusBarManager manager([&] { ++counts.show; }, [] {}, desktop(counts, false));
    EXPECT_EQ(counts.show, 1);
    int warnings = 0;
    for (const std::string& line : log.lines()) {
        warnings += line.rfind("warning|⚠️ No system tray", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(warnings, 1);
}

TEST(QSTStatusBarManager, TheIconIsOneColourDarkOnLightPanelsAndLightOnDarkOnes)
{
    for (const bool dark : { false, true }) {
        const QImage image = QSTStatusBarManager::trayIcon(dark).pixmap(QSize(32, 32)).toImage();
        ASSERT_FALSE(image.isNull());
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 255) {
                    ++opaque;
                    EXPECT_EQ(pixel.rgb(), dark ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
                }
            }
        }
        EXPECT_GT(opaque, 100) << "the mark is drawn";
        EXPECT_LT(opaque, 32 * 32 / 2) << "on a transparent ground";
    }
}

} // namespace
} // namespace qst
