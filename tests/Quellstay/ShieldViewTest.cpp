#include "QSTToolKit/TKColor.h"
#include "Quellstay/Engine/Shields/QSTShieldWindowsManager.h"
#include "Quellstay/Engine/Shields/TKBlockerWindow.h"

#include "Async.h"
#include "OffscreenByDefault.h"

#include <QAccessible>
#include <QDir>
#include <QImage>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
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

    // A shield of `size` showing `text`, drawn once.
    QImage show(QSize size, const QString& text = reason)
    {
        shield = std::make_unique<TKBlockerWindow>();
        EXPECT_TRUE(shield->setShieldView(ShieldViewStrings {}, text, [this] { ++closeClicks; }));
        shield->resize(size);
        shield->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(shield.get()));
        return shield->grabWindow();
    }

    QQuickItem* find(const char* objectName) const
    {
        return shield->rootObject()->findChild<QQuickItem*>(QString::fromLatin1(objectName));
    }

    QRectF sceneRect(const char* objectName) const
    {
        QQuickItem* item = find(objectName);
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    }

    // Every text the view draws.
    QStringList drawnTexts() const
    {
        QStringList texts;
        for (QQuickItem* item : shield->rootObject()->findChildren<QQuickItem*>()) {
            if (item->inherits("QQuickText") && item->isVisible()) {
                texts.append(item->property("text").toString());
            }
        }
        return texts;
    }

    // Saves a picture where a person can look at it: $QST_GRAB_DIR, else the build folder's shield/.
    static void keep(const QImage& image, const QString& name)
    {
        const QString folder = qEnvironmentVariable("QST_GRAB_DIR", QStringLiteral(QST_SHIELD_PICTURES_DIR));
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(QDir(folder).filePath(name)));
    }

    std::unique_ptr<TKBlockerWindow> shield;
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
    const QImage picture = show(QSize(800, 600));
    keep(picture, QStringLiteral("shield-regular.png"));
    // One pixel per point, whatever Qt's scale.
    const QImage image = picture.scaled(QSize(800, 600), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_RGB32);

    EXPECT_TRUE(near(sceneRect("regularLayout"), QRectF(255, 112.5, 290, 375)));
    EXPECT_FALSE(find("compactLayout"));
    EXPECT_EQ(find("youText")->property("text").toString(), QStringLiteral("You are"));
    EXPECT_EQ(find("youText")->property("color").value<QColor>(), TKColor::purple4());
    EXPECT_EQ(find("youText")->property("font").value<QFont>().pixelSize(), 14);
    EXPECT_EQ(find("protectedText")->property("text").toString(), QStringLiteral("Protected"));
    EXPECT_EQ(find("protectedText")->property("color").value<QColor>(), TKColor::gray1());
    EXPECT_EQ(find("protectedText")->property("font").value<QFont>().pixelSize(), 32);
    EXPECT_EQ(find("reason")->property("text").toString(), reason);
    EXPECT_EQ(find("reason")->property("font").value<QFont>().pixelSize(), 16);
    EXPECT_EQ(find("closeButton")->property("text").toString(), QStringLiteral("Close"));
    EXPECT_EQ(sceneRect("closeButton").size(), QSizeF(148, 40));
    EXPECT_EQ(sceneRect("emblem").size(), QSizeF(100, 100));
    // The emblem sits 12 points right of the column's centre.
    EXPECT_EQ(sceneRect("emblem").center().x(), 400 + 12);

    // Top to bottom: title, emblem, reason, button; 32 points apart around the hidden button.
    EXPECT_LT(sceneRect("protectedText").bottom(), sceneRect("emblem").top());
    EXPECT_EQ(sceneRect("emblem").top() - sceneRect("title").bottom(), 32 + 1 + 32);
    EXPECT_EQ(sceneRect("reason").top() - sceneRect("emblem").bottom(), 32);
    EXPECT_EQ(sceneRect("closeButton").top() - sceneRect("reason").bottom(), 32);

    // Dark all over: black corners, dimmed centre; light text on it.
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::black));
    EXPECT_LT(QColor(image.pixel(400, 20)).lightness(), 40);
    const QRect title = sceneRect("protectedText").toAlignedRect();
    int light = 0;
    for (int y = title.top(); y <= title.bottom(); ++y) {
        for (int x = title.left(); x <= title.right(); ++x) {
            light += QColor(image.pixel(x, y)).lightness() > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(light, 100);
}

TEST_F(ShieldView, SmallWindowsGetTheCompactLayout)
{
    for (const QSize size : { QSize(289, 600), QSize(800, 374), QSize(120, 100) }) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        const QImage image = show(size);
        if (size == QSize(289, 600)) {
            keep(image, QStringLiteral("shield-compact.png"));
        }
        EXPECT_TRUE(find("compactLayout"));
        EXPECT_FALSE(find("regularLayout"));
        EXPECT_EQ(drawnTexts(), QStringList { QStringLiteral("Close") });
        EXPECT_EQ(sceneRect("emblem").size(), QSizeF(50, 50));
        EXPECT_EQ(sceneRect("closeButton").size(), QSizeF(148, 40));
        const QRectF layout = sceneRect("compactLayout");
        EXPECT_TRUE(near(layout,
            QRectF(
                QPointF(size.width() / 2.0, size.height() / 2.0) - layout.center() + layout.topLeft(), layout.size())));
    }
}

TEST_F(ShieldView, ExactlyTheSmallestRegularSizeFillsTheWindowWithTheRegularBox)
{
    show(QSize(290, 375));
    EXPECT_EQ(sceneRect("regularLayout"), QRectF(0, 0, 290, 375));
    EXPECT_TRUE(find("reason"));
}

TEST_F(ShieldView, ALongReasonWrapsCentredWithinTheColumn)
{
    const QString longReason = QStringLiteral(
        "Access to 'a-very-long-host-name-of-some-website.example.com' is currently blocked because the rule "
        "you made for it this morning applies until the evening");
    keep(show(QSize(800, 600), longReason), QStringLiteral("shield-long-reason.png"));
    QQuickItem* text = find("reason");
    EXPECT_GT(text->property("lineCount").toInt(), 2);
    EXPECT_EQ(text->width(), 290);
    EXPECT_EQ(text->property("horizontalAlignment").toInt(), Qt::AlignHCenter);
    EXPECT_TRUE(near(sceneRect("regularLayout"), QRectF(255, 112.5, 290, 375)));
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
    show(QSize(800, 600));
    const QPoint centre = sceneRect("closeButton").center().toPoint();
    QTest::mouseClick(shield.get(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(closeClicks, 1);
    QTest::mouseClick(shield.get(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(closeClicks, 2);
    EXPECT_TRUE(shield->isVisible());
    EXPECT_EQ(find("reason")->property("text").toString(), reason);
}

TEST_F(ShieldView, TheHiddenButtonOnlyWritesALineToStandardOutput)
{
    show(QSize(800, 600));
    const QPointF centre = sceneRect("hiddenButton").center();
    const QPoint hidden(static_cast<int>(std::floor(centre.x())), static_cast<int>(std::floor(centre.y())));
    testing::internal::CaptureStdout();
    QTest::mouseClick(shield.get(), Qt::LeftButton, {}, hidden);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Button action\n");
    EXPECT_EQ(closeClicks, 0);
}

// What a screen reader learns of the shield: a showing "Close" button in both layouts; the
// practically invisible button stays out of its way.
TEST_F(ShieldView, ItsCloseButtonShowsOnTheAccessibilityBus)
{
    for (const QSize size : { QSize(800, 600), QSize(289, 600) }) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        show(size);
        QAccessibleInterface* close = QAccessible::queryAccessibleInterface(find("closeButton"));
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->role(), QAccessible::Button);
        EXPECT_EQ(close->text(QAccessible::Name), QStringLiteral("Close"));
        const QAccessible::State state = close->state();
        EXPECT_FALSE(state.invisible);
        EXPECT_FALSE(state.offscreen);
        QQuickItem* hidden = find("hiddenButton");
        EXPECT_TRUE(QQmlProperty(hidden, QStringLiteral("Accessible.ignored"), qmlContext(hidden)).read().toBool());
    }
}

} // namespace
} // namespace qst
