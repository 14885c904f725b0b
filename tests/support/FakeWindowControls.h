#pragma once

// Window controls that only record what a header asked of them:
//
//   test::FakeWindowControls controls;
//   header->property("actions").value<WindowHeaderActions*>()->setControls(controls);
//   ...click the close button...
//   EXPECT_EQ(controls.calls, std::vector<std::string>{"close"});

#include "QSTToolKit/TKWindowHeader/WindowControls.h"

#include <string>
#include <vector>

class QWindow;

namespace qst::test {

class FakeWindowControls final : public WindowControls {
public:
    void minimizeKeyWindow() override { calls.push_back("minimize"); }
    void closeKeyWindow() override { calls.push_back("close"); }
    bool startSystemMove(QWindow& window) override
    {
        calls.push_back("move");
        movedWindow = &window;
        return moveSucceeds;
    }

    std::vector<std::string> calls;
    QWindow* movedWindow = nullptr;
    bool moveSucceeds = true;
};

} // namespace qst::test
