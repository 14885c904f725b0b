#pragma once

// What a bench of the whole application observes it with: the X server it runs on, and the
// accessibility bus turned on for as long as this lives (put back as it was afterwards).

#include "AccessibilityBusSwitch.h"
#include "X11Probe.h"

#include <cstdio>

namespace qst::test {

class ObservedDesktop {
public:
    // Whether the bench can run here; when not, says on stderr what is missing.
    bool ready() const
    {
        if (!hasX_) {
            std::fprintf(stderr, "no X server\n");
            return false;
        }
        if (!accessibility_.isOn()) {
            std::fprintf(stderr, "no accessibility bus launcher on the session bus\n");
            return false;
        }
        return true;
    }

private:
    bool hasX_ = X11Probe().ok();
    AccessibilityBusSwitch::TurnedOn accessibility_;
};

} // namespace qst::test
