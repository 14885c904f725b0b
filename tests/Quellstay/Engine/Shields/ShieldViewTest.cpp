#include "QSTToolKit/TKColor.h"
#include "Quellstay/Engine/Shields/QSTShieldWindowsManager.h"
#include "Quellstay/Engine/Shields/TKBlockerWindow.h"

#include "Async.h"
#include "OffscreenByDefault.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace qst {
namespace {

const QString reason = QStringLiteral("Access to 'example.com' is currently blocked");

class ShieldView : public ::testing::Test {
protected:
    void TearDown() override
    {
        shield.reset();
        test::drainEvents();
    }

    // A shield of `size` showing `text`, drawn once: the picture as drawn (kept in `picture`, at
    // Qt's scale), returned at one pixel per point.
    QImage show(QSize size, const QString& text = reason)
    {
        shield = std::make_unique<TKBlockerWindow>();
        EXPECT_TRUE(shield->setShieldView(ShieldViewStrings {}, text, [this] { ++closeClicks; }));
        shield->resize(size);
        shield->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(shield.get()));
        view = shield->layout();
        picture = shield->grab();
        return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .convertToFormat(QImage::Format_RGB32);
    }

    const ShieldViewLayout::TextRun& run(const char* objectName) const
    {
        static const ShieldViewLayout::TextRun none;
        const ShieldViewLayout::TextRun* found = view.text(QString::fromLatin1(objectName));
        EXPECT_TRUE(found) << objectName;
        return found ? *found : none;
    }

    // Every text the view draws.
    QStringList drawnTexts() const
    {
        QStringList texts;
        for (const ShieldViewLayout::TextRun& text : view.texts) {
            texts.append(text.text);
        }
        return texts;
    }

    // How many pixels inside `rect` are light (text or outline on the dark ground).
    static int lightPixels(const QImage& image, const QRect& rect, int threshold = 200)
    {
        int light = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                light += QColor(image.pixel(x, y)).lightness() > threshold ? 1 : 0;
            }
        }
        return light;
    }

    // Saves a picture where a person can look at it: $QST_GRAB_DIR, else the build folder's shield/.
    static void keep(const QImage& image, const QString& name)
    {
        const QString folder = qEnvironmentVariable("QST_GRAB_DIR", QStringLiteral(QST_SHIELD_PICTURES_DIR));
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(QDir(folder).filePath(name)));
    }

    std::unique_ptr<TKBlockerWindow> shield;
    QImage picture;
    ShieldViewLayout view;
    int closeClicks = 0;
};

// Centred items snap to whole pixels: half a pixel off is still centred.
::testing::AssertionResult near(const QRectF& actual, const QRectF& expected)
{
    const bool close = std::abs(actual.x() - expected.x()) <= 0.5 && std::abs(actual.y() - expected.y()) <= 0.5
        && actual.size() == expected.size();
    if (close) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << QSTShieldWindowsManager::describe(actual).toStdString() << " is not "
                                         << QSTShieldWindowsManager::describe(expected).toStdString();
}

TEST_F(ShieldView, RegularLayoutShowsTitleEmblemReasonAndCloseInACentredColumn)
{
    const QImage image = show(QSize(800, 600));
    keep(picture, QStringLiteral("shield-regular.png"));

    ASSERT_FALSE(view.compact);
    EXPECT_TRUE(near(view.content, QRectF(255, 112.5, 290, 375)));
    EXPECT_EQ(run("youText").text, QStringLiteral("You are"));
    EXPECT_EQ(run("youText").color, TKColor::purple4());
    EXPECT_EQ(run("youText").font.pixelSize(), 14);
    EXPECT_EQ(run("protectedText").text, QStringLiteral("Protected"));
    EXPECT_EQ(run("protectedText").color, TKColor::gray1());
    EXPECT_EQ(run("protectedText").font.pixelSize(), 32);
    EXPECT_EQ(run("reason").text, reason);
    EXPECT_EQ(run("reason").font.pixelSize(), 16);
    EXPECT_EQ(run("closeCaption").text, QStringLiteral("Close"));
    EXPECT_EQ(view.closeButton.size(), QSizeF(148, 40));
    EXPECT_EQ(view.emblem.size(), QSizeF(100, 100));
    // The emblem sits 12 points right of the column's centre; the rest is centred on it.
    EXPECT_EQ(view.emblem.center().x(), 400 + 12);
    EXPECT_EQ(view.closeButton.center().x(), 400);
    EXPECT_NEAR(run("protectedText").rect.center().x(), 400, 0.5);

    // Top to bottom: title, emblem, reason, button; 32 points apart around the hidden button.
    EXPECT_LT(run("protectedText").rect.bottom(), view.emblem.top());
    EXPECT_EQ(view.emblem.top() - view.title.bottom(), 32 + 1 + 32);
    EXPECT_EQ(run("reason").rect.top() - view.emblem.bottom(), 32);
    EXPECT_EQ(view.closeButton.top() - run("reason").rect.bottom(), 32);

    // Dark all over: black corners, dimmed centre; light text, emblem and outline on it.
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::black));
    EXPECT_LT(QColor(image.pixel(400, 20)).lightness(), 40);
    EXPECT_GT(lightPixels(image, run("protectedText").rect.toAlignedRect()), 100);
    EXPECT_GT(lightPixels(image, run("reason").rect.toAlignedRect()), 100);
    EXPECT_GT(lightPixels(image, view.emblem.toAlignedRect(), 120), 500);
    const QRect button = view.closeButton.toAlignedRect();
    EXPECT_GT(lightPixels(image, QRect(button.left() + 30, button.top(), 88, 1), 60), 60) << "the outline's top";
}

TEST_F(ShieldView, SmallWindowsGetTheCompactLayout)
{
    for (const QSize size : { QSize(289, 600), QSize(800, 374), QSize(120, 100) }) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        const QImage image = show(size);
        if (size == QSize(289, 600)) {
            keep(picture, QStringLiteral("shield-compact.png"));
        }
        EXPECT_TRUE(view.compact);
        EXPECT_EQ(drawnTexts(), QStringList { QStringLiteral("Close") });
        EXPECT_TRUE(view.title.isEmpty());
        EXPECT_EQ(view.emblem.size(), QSizeF(50, 50));
        EXPECT_EQ(view.closeButton.size(), QSizeF(148, 40));
        EXPECT_TRUE(near(view.content,
            QRectF(QPointF(size.width() / 2.0, size.height() / 2.0) - view.content.center() + view.content.topLeft(),
                view.content.size())));
        // Emblem above the button, both in the column.
        EXPECT_LT(view.emblem.bottom(), view.closeButton.top());
        EXPECT_TRUE(view.content.contains(view.emblem) && view.content.contains(view.closeButton));
        if (size.height() > 200) {
            EXPECT_GT(lightPixels(image, view.emblem.toAlignedRect(), 120), 100);
        }
    }
}

TEST_F(ShieldView, ExactlyTheSmallestRegularSizeFillsTheWindowWithTheRegularBox)
{
    show(QSize(290, 375));
    EXPECT_FALSE(view.compact);
    EXPECT_EQ(view.content, QRectF(0, 0, 290, 375));
    EXPECT_TRUE(view.text(QStringLiteral("reason")));
}

TEST_F(ShieldView, ALongReasonWrapsCentredWithinTheColumn)
{
    const QString longReason = QStringLiteral(
        "Access to 'a-very-long-host-name-of-some-website.example.com' is currently blocked because the rule "
        "you made for it this morning applies until the evening");
    const QImage image = show(QSize(800, 600), longReason);
    keep(picture, QStringLiteral("shield-long-reason.png"));
    const QRectF text = run("reason").rect;
    EXPECT_EQ(text.width(), 290);
    EXPECT_GT(text.height(), 2 * 16 * 1.5) << "more than two lines";
    EXPECT_TRUE(near(view.content, QRectF(255, 112.5, 290, 375)));
    // Every line stays within the column, and the lines are centred on it: the light pixels of the
    // text lie evenly on both sides of the column's centre.
    const QRect rect = text.toAlignedRect();
    EXPECT_EQ(lightPixels(image, QRect(0, rect.top(), rect.left(), rect.height())), 0);
    EXPECT_EQ(lightPixels(image, QRect(rect.right() + 1, rect.top(), 800 - rect.right() - 1, rect.height())), 0);
    const int left = lightPixels(image, QRect(rect.left(), rect.top(), 145, rect.height()));
    const int right = lightPixels(image, QRect(rect.left() + 145, rect.top(), 145, rect.height()));
    EXPECT_NEAR(left, right, (left + right) / 5);
}

TEST_F(ShieldView, TheCarriedProtectionTextIsNeverDrawn)
{
    show(QSize(800, 600));
    EXPECT_EQ(drawnTexts().size(), 4);
    EXPECT_FALSE(drawnTexts().contains(ShieldViewStrings {}.adultWebsiteAndAppProtection));
    EXPECT_FALSE(drawnTexts().join(QString()).contains(QStringLiteral("Adult")));
}

TEST_F(ShieldView, CloseRunsTheActionOncePerClickAndChangesNothingElse)
{
    for (const QSize size : { QSize(800, 600), QSize(289, 600) }) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        closeClicks = 0;
        show(size);
        const QPoint centre = view.closeButton.center().toPoint();
        QTest::mouseClick(shield.get(), Qt::LeftButton, {}, centre);
        EXPECT_EQ(closeClicks, 1);
        QTest::mouseClick(shield.get(), Qt::LeftButton, {}, centre);
        EXPECT_EQ(closeClicks, 2);
        // Beside the button, a press released on the button, or another mouse button: no click.
        QTest::mouseClick(shield.get(), Qt::LeftButton, {}, view.closeButton.topLeft().toPoint() - QPoint(5, 5));
        QTest::mousePress(shield.get(), Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseRelease(shield.get(), Qt::LeftButton, {}, centre);
        QTest::mouseClick(shield.get(), Qt::RightButton, {}, centre);
        EXPECT_EQ(closeClicks, 2);
        EXPECT_TRUE(shield->isVisible());
        EXPECT_EQ(shield->text(), reason);
        // As drawn at first, at the window's own pixel ratio.
        EXPECT_EQ(shield->grab(), picture);
    }
}

TEST_F(ShieldView, TheHiddenButtonOnlyWritesALineToStandardOutput)
{
    show(QSize(800, 600));
    const QPoint hidden = view.hiddenButton.topLeft().toPoint();
    testing::internal::CaptureStdout();
    QTest::mouseClick(shield.get(), Qt::LeftButton, {}, hidden);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Button action\n");
    EXPECT_EQ(closeClicks, 0);
}

// Once the window manager has given the shield the focus, the keys work its Close: Tab stays on it
// and draws its ring, Return, Enter and Space press it once each (a held key once), a click takes
// the ring away again.
TEST_F(ShieldView, TheKeysWorkCloseOnceTheShieldHasTheFocus)
{
    show(QSize(800, 600));
    shield->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shield.get()));
    QAccessibleInterface* close = QAccessible::queryAccessibleInterface(shield.get())->child(0);
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->state().focusable);
    EXPECT_TRUE(close->state().focused);
    // No ring before a key is used.
    EXPECT_FALSE(shield->showsFocusRing());
    EXPECT_EQ(shield->grab(), picture);

    // Round the button, where the ring is drawn.
    const QRect ring = view.closeButton.adjusted(-9, -9, 9, 9).toAlignedRect();
    const auto ringPixels = [&] {
        const QImage now = shield->grab().scaled(shield->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        return lightPixels(now, ring) - lightPixels(now, view.closeButton.toAlignedRect());
    };
    const int withoutRing = ringPixels();
    QTest::keyClick(shield.get(), Qt::Key_Tab);
    EXPECT_TRUE(shield->showsFocusRing());
    EXPECT_GT(ringPixels(), withoutRing + 200);
    keep(shield->grab(), QStringLiteral("shield-close-focused.png"));
    QTest::keyClick(shield.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(shield->showsFocusRing());
    EXPECT_EQ(closeClicks, 0);

    QTest::keyClick(shield.get(), Qt::Key_Return);
    EXPECT_EQ(closeClicks, 1);
    QTest::keyClick(shield.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(closeClicks, 2);
    QTest::keyClick(shield.get(), Qt::Key_Space);
    EXPECT_EQ(closeClicks, 3);
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(shield.get(), &held);
    QTest::keyClick(shield.get(), Qt::Key_A);
    EXPECT_EQ(closeClicks, 3);

    QTest::mouseClick(shield.get(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(shield->showsFocusRing());
    EXPECT_EQ(ringPixels(), withoutRing);
    EXPECT_TRUE(shield->isVisible());
}

// What a screen reader learns of the shield: a window named by the heading, holding one showing
// "Close" button in both layouts, which it can press; the practically invisible button stays out
// of its way.
TEST_F(ShieldView, ItsCloseButtonShowsOnTheAccessibilityBus)
{
    for (const QSize size : { QSize(800, 600), QSize(289, 600) }) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        closeClicks = 0;
        show(size);
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(shield.get());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->role(), QAccessible::Window);
        EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("You are Protected"));
        EXPECT_EQ(shield->title(), QStringLiteral("You are Protected"));
        EXPECT_EQ(window->parent(), QAccessible::queryAccessibleInterface(qApp));
        // Listed among the application's windows, where a screen reader looks for it.
        EXPECT_EQ(shield->accessibleRoot(), window);
        QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
        EXPECT_GE(application->indexOfChild(window), 0);
        ASSERT_EQ(window->childCount(), 1);

        QAccessibleInterface* close = window->child(0);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->role(), QAccessible::Button);
        EXPECT_EQ(close->text(QAccessible::Name), QStringLiteral("Close"));
        EXPECT_EQ(close->parent(), window);
        EXPECT_EQ(window->indexOfChild(close), 0);
        const QAccessible::State state = close->state();
        EXPECT_FALSE(state.invisible);
        EXPECT_FALSE(state.offscreen);
        const QRect onScreen = close->rect();
        EXPECT_EQ(onScreen.size(), QSize(148, 40));
        EXPECT_EQ(window->childAt(onScreen.center().x(), onScreen.center().y()), close);

        ASSERT_NE(close->actionInterface(), nullptr);
        EXPECT_EQ(close->actionInterface()->actionNames(), QStringList { QAccessibleActionInterface::pressAction() });
        close->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(closeClicks, 1);
    }
}

} // namespace
} // namespace qst
