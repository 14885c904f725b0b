#pragma once

#include "QSTToolKit/TKWindowHeader/WindowControls.h"

namespace qst {

// The window controls of this process over Qt: the key window is the focus window.
class ApplicationWindowControls final : public WindowControls {
public:
    void minimizeKeyWindow() override;
    void closeKeyWindow() override;
    bool startSystemMove(QWindow& window) override;
};

} // namespace qst
