// The gate's sheet as the application draws it on the X server: in its own window class (a clear
// ground, for the rounded corners), through the software scene graph, which repaints only what
// changed. A grab of the window by the scene graph draws everything afresh and so cannot show a
// pixel that a partial repaint left out: these tests read the window's pixels back from the X
// server instead. They run at several of Qt's scales (tests/Quellstay/SafeWall/CMakeLists.txt).

#include "Quellstay/Components/TKWindow.h"
#include "Quellstay/SafeWall/PartnerApprovalViewModel.h"
#include "Quellstay/SafeWall/TimerViewModel.h"
#include "Quellstay/Shell/QmlEngineSetup.h"

#include "QSTToolKit/TKColor.h"

#include "SafeWallTestSupport.h"

#include "AccessibleReach.h"
#include "OffscreenByDefault.h"
#include "QmlScene.h"
#include "QmlWarningWatch.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QQmlComponent>
#include <QQuickItem>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace qst {
namespace {

using Mode = SafeWallCoordinator::Mode;

// Anything about the sheet's edges that is neither the page's ground nor the dimmed window under
// it nor a blend of the two: a pixel not wholly opaque (the window's clear ground shows through;
// black on a desktop without a compositor), or one darker than both sides. Empty when there is
// none, else the first one found. `area` is the sheet in the image's pixels.
std::string strayPixelAtTheEdges(const QImage& image, const QRectF& area)
{
    struct Edge {
        const char* name;
        bool horizontal; // a row across the sheet, else a column down it
        qreal at;
    };
    const Edge edges[] = {
        { "top", true, area.top() },
        { "bottom", true, area.bottom() },
        { "left", false, area.left() },
        { "right", false, area.right() },
    };
    for (const Edge& edge : edges) {
        const int line = qFloor(edge.at);
        const int from = qCeil(edge.horizontal ? area.left() : area.top()) + 16;
        const int to = qFloor(edge.horizontal ? area.right() : area.bottom()) - 16;
        const bool inwardIsDown = edge.horizontal ? edge.at == area.top() : edge.at == area.left();
        for (int along = from; along < to; along += 3) {
            const auto at = [&](int across) {
                return edge.horizontal ? image.pixelColor(along, across) : image.pixelColor(across, along);
            };
            const QColor inside = at(inwardIsDown ? line + 8 : line - 8);
            const QColor outside = at(inwardIsDown ? line - 8 : line + 8);
            const int darkest = std::min(inside.lightness(), outside.lightness());
            for (int across = line - 2; across <= line + 2; ++across) {
                const QColor seen = at(across);
                if (seen.alpha() < 255 || seen.lightness() < darkest - 3) {
                    const int x = edge.horizontal ? along : across;
                    const int y = edge.horizontal ? across : along;
                    return std::string(edge.name) + " edge (at " + std::to_string(edge.at) + "): pixel "
                        + std::to_string(x) + "," + std::to_string(y) + " is "
                        + seen.name(QColor::HexArgb).toStdString() + " between "
                        + inside.name(QColor::HexArgb).toStdString() + " inside and "
                        + outside.name(QColor::HexArgb).toStdString() + " outside";
                }
            }
        }
    }
    return "";
}

class SafeWallSheetOnScreenTest : public test::SafeWallTest {
protected:
    test::QmlWarningWatch qmlWarnings;
    QQmlEngine engine;
    const QSGRendererInterface::GraphicsApi previousApi = QQuickWindow::graphicsApi();
    std::unique_ptr<TKWindow> window;
    std::unique_ptr<TimerViewModel> timer;
    std::unique_ptr<PartnerApprovalViewModel> approval;
    std::unique_ptr<QQuickItem> root;

    void SetUp() override
    {
        test::SafeWallTest::SetUp();
        if (const auto reason = test::withoutX11()) {
            GTEST_SKIP() << *reason;
        }
        // As the application draws.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        setUpQmlEngine(engine);
    }

    void TearDown() override
    {
        root.reset();
        window.reset();
        test::drainEvents();
        QQuickWindow::setGraphicsApi(previousApi);
        test::SafeWallTest::TearDown();
    }

    // A page of the main window's size and kind in the application's window, on screen before
    // the gate opens over it, as in the application.
    void showWindow()
    {
        window = std::make_unique<TKWindow>(&engine);
        timer = std::make_unique<TimerViewModel>(flow, store, *waits, clock, scheduler);
        approval = std::make_unique<PartnerApprovalViewModel>(flow, store);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QSTToolKit
            import Quellstay.SafeWall
            Rectangle {
                id: host
                required property BlockActionNavigationFlow flow
                required property TimerViewModel timer
                required property PartnerApprovalViewModel approval
                radius: 12
                clip: true
                color: TKColor.gray1
                BlockActionHostView {
                    objectName: "gateSheet"
                    flow: host.flow
                    timerViewModel: host.timer
                    partnerApprovalViewModel: host.approval
                }
            }
        )",
            QUrl(QStringLiteral("qrc:/SafeWallSheetOnScreenTest.qml")));
        ASSERT_EQ(component.status(), QQmlComponent::Ready) << component.errorString().toStdString();
        root.reset(
            qobject_cast<QQuickItem*>(component.createWithInitialProperties({ { "flow", QVariant::fromValue(&flow) },
                { "timer", QVariant::fromValue(timer.get()) }, { "approval", QVariant::fromValue(approval.get()) } })));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        root->setParentItem(window->contentItem());
        root->setSize(QSizeF(720, 530));
        window->resize(720, 530);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QQuickItem* find(const QString& objectName) const
    {
        return test::QmlScene::findItem(window->contentItem(), objectName);
    }

    QQuickItem* sheetItem() const { return test::popupItemOf(root->findChild<QObject*>(QStringLiteral("gateSheet"))); }

    void click(const QString& objectName)
    {
        QQuickItem* item = find(objectName);
        ASSERT_TRUE(item && item->isVisible()) << objectName.toStdString();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    // The window as the X server shows it, once the sheet there has the size and place the scene
    // has for it: its ground fills it just inside its four edges. Null when it never does.
    QImage shownOnTheServer()
    {
        QImage shown;
        const bool drawn = test::waitUntil([&] {
            QQuickItem* sheet = sheetItem();
            if (!sheet || !sheet->isVisible()) {
                return false;
            }
            shown = window->screen()->grabWindow(window->winId()).toImage();
            const qreal ratio = window->devicePixelRatio();
            const QRectF area = sheet->mapRectToScene(QRectF(0, 0, sheet->width(), sheet->height()));
            const QRect inner
                = QRectF(area.topLeft() * ratio, area.bottomRight() * ratio).toRect().adjusted(4, 4, -4, -4);
            const QColor ground = TKColor::backgroundMedium();
            for (const QPoint corner : { inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight() }) {
                if (!shown.rect().contains(corner) || shown.pixelColor(corner).rgb() != ground.rgb()) {
                    return false;
                }
            }
            return true;
        });
        return drawn ? shown : QImage();
    }

    std::string strayPixelAtTheSheetsEdges()
    {
        const QImage shown = shownOnTheServer();
        if (shown.isNull()) {
            return "the sheet never showed on the X server";
        }
        QQuickItem* sheet = sheetItem();
        const qreal ratio = window->devicePixelRatio();
        const QRectF area = sheet->mapRectToScene(QRectF(0, 0, sheet->width(), sheet->height()));
        return strayPixelAtTheEdges(shown, QRectF(area.topLeft() * ratio, area.bottomRight() * ratio));
    }
};

// The wait road's pages, each as it replaces the window's content or the page before it in a
// repaint of part of the window. The countdown is 71 pixels taller than the wait page before it:
// centred, it would start and end half-way down a pixel.
TEST_F(SafeWallSheetOnScreenTest, TheWaitRoadsPagesHaveCleanEdgesOnTheXServer)
{
    loadStore(test::waitConfig(60));
    ASSERT_NO_FATAL_FAILURE(showWindow());
    const auto switchOff = []() -> QCoro::Task<void> { co_return; };
    flow.openGate(Mode::timer(store.safeWallConfig().value_or(SafeWallConfig {}), switchOff));
    EXPECT_EQ(strayPixelAtTheSheetsEdges(), "") << "the wait page";

    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("startCountdownButton")));
    ASSERT_TRUE(test::waitUntil([&] { return find(QStringLiteral("countdownView")) != nullptr; }));
    EXPECT_EQ(strayPixelAtTheSheetsEdges(), "") << "the countdown, at scale " << window->devicePixelRatio();
}

} // namespace
} // namespace qst
