#include "QSTToolKit/TKWindowHeader/WindowHeaderActions.h"

#include "QSTToolKit/TKWindowHeader/WindowControls.h"

namespace qst {

WindowHeaderActions::WindowHeaderActions(QObject* parent) : QObject(parent), controls_(&WindowControls::application())
{
}

void WindowHeaderActions::minimize()
{
    controls_->minimizeKeyWindow();
}

void WindowHeaderActions::close()
{
    controls_->closeKeyWindow();
    emit closed();
}

bool WindowHeaderActions::startSystemMove(QWindow* window)
{
    return window && controls_->startSystemMove(*window);
}

} // namespace qst
