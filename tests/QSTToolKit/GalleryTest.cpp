// The toolkit gallery, drawn offscreen: every control in each of its states, saved as pictures
// under the build folder (gallery/), and the geometry that a fault would break, checked on it.

#include "QSTNetwork/SessionError.h"
#include "QSTToolKit/BorderedTextField/BorderedTextFieldBorder.h"
#include "QSTToolKit/Extensions/ErrorAlertPresenter.h"
#include "QSTToolKit/Extensions/MeasuredSize.h"
#include "QSTToolKit/QmlModuleImportPath.h"
#include "QSTToolKit/TKBanner/TKBannerPresenter.h"
#include "QSTToolKit/TKColor.h"
#include "QSTToolKit/TKFont.h"

#include "Async.h"
#include "ManualScheduler.h"
#include "OffscreenByDefault.h"
#include "QmlScene.h"
#include "QmlWarningWatch.h"

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace qst {
namespace {

// Where the pictures go: $QST_GALLERY_DIR, else the build folder's gallery/.
QString galleryFolder()
{
    return qEnvironmentVariable("QST_GALLERY_DIR", QStringLiteral(QST_GALLERY_DIR));
}

::testing::AssertionResult near(QColor actual, QColor expected, int tolerance = 24)
{
    const int distance = std::max({ std::abs(actual.red() - expected.red()),
        std::abs(actual.green() - expected.green()), std::abs(actual.blue() - expected.blue()) });
    if (distance <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual.name().toStdString() << " is not near "
                                         << expected.name().toStdString();
}

class Gallery : public ::testing::Test {
protected:
    // First, so that it goes last: what the pages print while they go counts too.
    test::QmlWarningWatch qmlWarnings;

    void SetUp() override
    {
        addQmlModuleImportPath(engine);
        infoBanner.setData(
            TKBannerData { "Heads up", "Your partner has been asked to approve this change.", BannerType::info });
        warningBanner.setData(
            TKBannerData { std::nullopt, "The change waits for the countdown to run out.", BannerType::warning });
        successBanner.setData(TKBannerData { "Saved", "Your Safe Wall settings are saved.", BannerType::success });
        errorBanner.setData(
            TKBannerData { std::nullopt, "Oops something happened(status code: 500)", BannerType::error });
        alertPresenter.setError(std::make_exception_ptr(SessionError::genericError("Please enter a message")));

        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/gallery/ToolKitGallery.qml")));
        QObject* created = component.createWithInitialProperties({
            { QStringLiteral("infoBanner"), QVariant::fromValue(&infoBanner) },
            { QStringLiteral("warningBanner"), QVariant::fromValue(&warningBanner) },
            { QStringLiteral("successBanner"), QVariant::fromValue(&successBanner) },
            { QStringLiteral("errorBanner"), QVariant::fromValue(&errorBanner) },
            { QStringLiteral("alertPresenter"), QVariant::fromValue(&alertPresenter) },
        });
        root.reset(qobject_cast<QQuickItem*>(created));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        root->setParentItem(window.contentItem());
        window.setColor(Qt::white);
        window.resize(int(root->width()), int(root->height()));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        // The second tab bar shows its second tile selected.
        QQuickItem* secondTile = test::QmlScene::findItem(find("tabBarSecond"), QStringLiteral("tile1"));
        ASSERT_TRUE(secondTile);
        window.grabWindow();
        QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(secondTile));

        // Banners and the alert fade in.
        ASSERT_TRUE(test::waitUntil([&] {
            for (const char* name : { "banner0", "banner1", "banner2", "banner3" }) {
                if (test::QmlScene::findItem(find(name), QStringLiteral("bannerSlot"))->opacity() < 1.0) {
                    return false;
                }
            }
            return findObject("alert") && findObject("alert")->property("opened").toBool();
        }));
        image = window.grabWindow();
        // Pixels per point (an offscreen grab does not always say).
        image.setDevicePixelRatio(qreal(image.width()) / window.width());
    }
    void TearDown() override
    {
        root.reset();
        test::drainEvents();
    }

    QQuickItem* find(const char* objectName) const
    {
        const QString name = QString::fromLatin1(objectName);
        if (auto* child = root->findChild<QQuickItem*>(name)) {
            return child;
        }
        return test::QmlScene::findItem(root.get(), name);
    }

    // Some items (the alert) are QObjects that are no items.
    QObject* findObject(const char* objectName) const
    {
        return root->findChild<QObject*>(QString::fromLatin1(objectName));
    }

    static QPoint centreOf(const QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    static QRectF sceneRect(const QQuickItem* item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

    // The darkest pixel of a line one point thick lying along y (a horizontal line), at x: at a
    // scale that is no whole number the line is spread over the rows of pixels around y.
    QColor lineAt(qreal x, qreal y) const
    {
        const qreal ratio = image.devicePixelRatio();
        const int column = int(x * ratio);
        QColor darkest = Qt::white;
        for (int row = int((y - 0.5) * ratio); row <= int((y + 1) * ratio); ++row) {
            const QColor at = image.pixelColor(column, row);
            if (at.lightness() < darkest.lightness()) {
                darkest = at;
            }
        }
        return darkest;
    }

    // Whether the grey border line is drawn there: in its grey at a whole scale, in a lighter
    // blend of it where a scale such as 1.5 spreads it over two rows.
    bool lineDrawn(qreal x, qreal y) const
    {
        const QColor line = lineAt(x, y);
        const qreal ratio = image.devicePixelRatio();
        return ratio == int(ratio) ? near(line, QColor(128, 128, 128)) : line.lightness() <= 200;
    }

    QColor pixel(QPointF scenePoint) const
    {
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(QPoint(int(scenePoint.x() * ratio), int(scenePoint.y() * ratio)));
    }

    test::ManualScheduler scheduler;
    TKBannerPresenter infoBanner { scheduler };
    TKBannerPresenter warningBanner { scheduler };
    TKBannerPresenter successBanner { scheduler };
    TKBannerPresenter errorBanner { scheduler };
    ErrorAlertPresenter alertPresenter;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QImage image;
};

TEST_F(Gallery, DrawsEveryControlToPicturesUnderTheBuildFolder)
{
    ASSERT_FALSE(image.isNull());
    const QDir folder(galleryFolder());
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    ASSERT_TRUE(image.save(folder.filePath(QStringLiteral("toolkit-gallery.png"))));
    for (const char* section :
        { "buttonsSection", "switchesSection", "fieldsSection", "ruleRowsSection", "optionsSection", "alertSection",
            "sheetSection", "windowHeadersSection", "navigationSection", "tabBarSection", "bannersSection" }) {
        QQuickItem* item = find(section);
        ASSERT_TRUE(item) << section;
        const qreal ratio = image.devicePixelRatio();
        const QRectF area = sceneRect(item).adjusted(-8, -8, 8, 8);
        const QImage crop = image.copy(
            QRect(int(area.x() * ratio), int(area.y() * ratio), int(area.width() * ratio), int(area.height() * ratio)));
        EXPECT_TRUE(crop.save(folder.filePath(QStringLiteral("toolkit-%1.png").arg(QString::fromLatin1(section)))));
    }
    // The error banner is drawn in its red.
    EXPECT_TRUE(near(pixel(sceneRect(test::QmlScene::findItem(find("banner3"), QStringLiteral("bannerBody"))).topLeft()
                         + QPointF(6, 6)),
        bannerBackground(BannerType::error)));
}

TEST_F(Gallery, CaptionGapOfBorderedFieldsSitsWhereTheCaptionIsMeasured)
{
    for (const char* name : { "fieldEmpty", "secureMasked", "buttonField", "longCaption" }) {
        SCOPED_TRACE(name);
        QQuickItem* field = find(name);
        ASSERT_TRUE(field);
        const QString header = field->property("header").toString();
        const QSizeF measured = measuredSize(header, 500, TKFont::nsInterMedium12());
        auto* border = field->findChild<BorderedTextFieldBorder*>();
        ASSERT_TRUE(border);
        EXPECT_EQ(border->gapStart(), 12.0);
        EXPECT_DOUBLE_EQ(border->gapEnd(), measured.width() + 24);
        EXPECT_LE(border->gapEnd(), 524.0);

        // The caption's vertical centre lies on the top border line, 12 points in.
        QQuickItem* caption = field->findChild<QQuickItem*>(QStringLiteral("fieldCaption"));
        EXPECT_EQ(caption->x(), 12.0);
        EXPECT_DOUBLE_EQ(caption->y() + measured.height() / 2, 0.0);

        // On the picture: the top line stops 12 points in and starts again at W + 24; in the
        // caption's padding there is no line.
        const QRectF box = sceneRect(field);
        const qreal top = box.top();
        EXPECT_TRUE(lineDrawn(box.left() + 9, top)) << "before the gap";
        EXPECT_TRUE(near(lineAt(box.left() + 14, top), Qt::white)) << "in the gap";
        EXPECT_TRUE(near(lineAt(box.left() + border->gapEnd() - 3, top), Qt::white)) << "in the gap";
        EXPECT_TRUE(lineDrawn(box.left() + border->gapEnd() + 3, top)) << "after the gap";
    }
    // A long caption is measured wrapped at 500 points.
    EXPECT_GT(find("longCaption")->findChild<BorderedTextFieldBorder*>()->headerSize().height(),
        measuredSize(QStringLiteral("Why"), 500, TKFont::nsInterMedium12()).height());

    // Without a caption the border is closed.
    const QRectF plain = sceneRect(find("fieldFilled"));
    for (const qreal x : { 14.0, 40.0, 200.0 }) {
        EXPECT_TRUE(lineDrawn(plain.left() + x, plain.top())) << x;
    }
}

TEST_F(Gallery, ToggleKnobSitsLeftAndGreyWhenOffRightAndWhiteWhenOn)
{
    struct State {
        const char* name;
        qreal diameter;
        qreal offset;
        QColor knob;
        QColor track;
    };
    for (const State& state : { State { "toggleOff", 12, -8, TKColor::gray4(), QColor(230, 224, 233) },
             State { "toggleOn", 16, 8, QColor(Qt::white), TKColor::purple6() } }) {
        SCOPED_TRACE(state.name);
        QQuickItem* toggle = find(state.name);
        ASSERT_TRUE(toggle);
        QQuickItem* knob = toggle->findChild<QQuickItem*>(QStringLiteral("knob"));
        const QRectF track = sceneRect(toggle);
        const QRectF knobRect = sceneRect(knob);
        EXPECT_EQ(track.size(), QSizeF(39, 24));
        EXPECT_EQ(knobRect.width(), state.diameter);
        EXPECT_EQ(knobRect.height(), state.diameter);
        EXPECT_DOUBLE_EQ(knobRect.center().x() - track.center().x(), state.offset);
        EXPECT_DOUBLE_EQ(knobRect.center().y(), track.center().y());
        EXPECT_TRUE(near(pixel(knobRect.center()), state.knob));
        // The track shows beside the knob, on the side away from it.
        EXPECT_TRUE(near(pixel({ track.center().x() - state.offset, track.center().y() }), state.track));
    }
}

TEST_F(Gallery, TabBarTilesAre157By88AndOnlyTheSelectedOneIsLitAndBordered)
{
    struct Bar {
        const char* name;
        int tiles;
        int selected;
    };
    for (const Bar& bar : { Bar { "tabBarFirst", 3, 0 }, Bar { "tabBarSecond", 2, 1 } }) {
        SCOPED_TRACE(bar.name);
        QQuickItem* tabBar = find(bar.name);
        ASSERT_TRUE(tabBar);
        EXPECT_EQ(tabBar->property("selectedIndex").toInt(), bar.selected);
        QRectF previous;
        for (int i = 0; i < bar.tiles; ++i) {
            SCOPED_TRACE(i);
            QQuickItem* tile = test::QmlScene::findItem(tabBar, QStringLiteral("tile%1").arg(i));
            ASSERT_TRUE(tile);
            const QRectF rect = sceneRect(tile);
            EXPECT_EQ(rect.size(), QSizeF(157, 88));
            if (i > 0) {
                EXPECT_EQ(rect.left(), previous.left());
                EXPECT_EQ(rect.top(), previous.bottom() + 8);
            }
            previous = rect;
            const bool selected = i == bar.selected;
            EXPECT_EQ(test::QmlScene::findItem(tile, QStringLiteral("tileBorder"))->isVisible(), selected);
            // The fill, beside the icon and title.
            EXPECT_TRUE(near(pixel({ rect.left() + 20, rect.center().y() }),
                selected ? TKColor::backgroundLight() : TKColor::lightGray2(), 4));
            // The border fades from the top-leading corner: strong there, gone at the other end.
            const QColor topEdge = pixel({ rect.left() + 16, rect.top() + 1 });
            const QColor bottomEdge = pixel({ rect.right() - 16, rect.bottom() - 1 });
            if (selected) {
                EXPECT_LT(topEdge.lightness(), TKColor::backgroundLight().lightness() - 20);
                EXPECT_TRUE(near(bottomEdge, TKColor::backgroundLight(), 8));
            }
        }
        // The page beside the tiles is the selected tile's.
        EXPECT_TRUE(test::QmlScene::findItem(tabBar, QStringLiteral("tabPage%1").arg(bar.selected)));
        EXPECT_FALSE(test::QmlScene::findItem(tabBar, QStringLiteral("tabPage%1").arg(1 - bar.selected)));
    }
}

} // namespace
} // namespace qst
