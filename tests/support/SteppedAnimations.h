#pragma once

#include <QAnimationDriver>

#include <chrono>

namespace qst::test {

// Holds Qt's animations (and QML's timers, which run on the same clock) to a clock that moves only
// when the test steps it. A check of a moment in the middle of an animation (a banner sliding over
// a button) sees every step of it, however late the machine gets round to the next frame; on the
// wall's clock a busy machine may jump over that moment in a single frame.
class SteppedAnimations : public QAnimationDriver {
public:
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    SteppedAnimations(const SteppedAnimations&) = delete;
    SteppedAnimations& operator=(const SteppedAnimations&) = delete;

    qint64 elapsed() const override { return elapsed_; }

    // Moves every running animation on by `by`.
    void step(std::chrono::milliseconds by)
    {
        elapsed_ += by.count();
        advance();
    }

private:
    qint64 elapsed_ = 0;
};

} // namespace qst::test
