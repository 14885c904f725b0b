#include "Quellstay/Engine/Shields/QSTShieldWindowsManager.h"

#include "QSTPlatform/ShieldHost.h"
#include "QSTPlatform/Workspace.h"
#include "QSTShared/Log.h"

#include <cmath>

namespace qst {

namespace {

QString describeNumber(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15) {
        return QString::number(value, 'f', 1);
    }
    return QString::number(value, 'g', 15);
}

double area(const QRectF& rect)
{
    return rect.isEmpty() ? 0.0 : rect.width() * rect.height();
}

} // namespace

QString QSTShieldWindowsManager::describe(const QRectF& rect)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(describeNumber(rect.x()), describeNumber(rect.y()), describeNumber(rect.width()),
            describeNumber(rect.height()));
}

QRectF QSTShieldWindowsManager::updateWindowFrame(
    const Workspace& workspace, ShieldHost& host, QWindow& targetWindow, const QRectF& windowFrame)
{
    const QList<ScreenInfo> screens = workspace.screens();
    if (screens.isEmpty()) {
        QST_LOG_ERROR("No screens available");
        return QRectF();
    }

    // The screen that holds most of the frame; on a tie the earlier one.
    const ScreenInfo* chosen = &screens.front();
    double chosenArea = area(chosen->frame.intersected(windowFrame));
    for (const ScreenInfo& screen : screens) {
        const double candidate = area(screen.frame.intersected(windowFrame));
        if (candidate > chosenArea) {
            chosen = &screen;
            chosenArea = candidate;
        }
    }
    QST_LOG_DEBUG("Window will be on screen: {}, frame: {}", chosen->localizedName, describe(chosen->frame));

    host.setFrame(targetWindow, windowFrame);
    return windowFrame;
}

} // namespace qst
