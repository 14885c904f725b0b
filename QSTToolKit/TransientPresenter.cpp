#include "QSTToolKit/TransientPresenter.h"

namespace qst {

TransientPresenter::TransientPresenter(
    Scheduler& scheduler, std::chrono::milliseconds lifetime, std::function<void()> clear)
    : scheduler_(scheduler), lifetime_(lifetime), clear_(std::move(clear))
{
}

TransientPresenter::~TransientPresenter()
{
    cancel();
}

void TransientPresenter::didAppear()
{
    inView_ = true;
    plan();
}

void TransientPresenter::plan()
{
    cancel();
    if (held_) {
        return;
    }
    token_ = scheduler_.schedule(lifetime_, [this] {
        token_ = 0;
        clear_();
    });
}

void TransientPresenter::setHeld(bool held)
{
    if (held == held_) {
        return;
    }
    held_ = held;
    if (held_) {
        cancel();
    } else if (inView_) {
        plan();
    }
}

void TransientPresenter::close()
{
    cancel();
    clear_();
}

void TransientPresenter::dismiss()
{
    clear_();
}

void TransientPresenter::didDisappear()
{
    inView_ = false;
    cancel();
}

void TransientPresenter::cancel()
{
    if (token_ != 0) {
        scheduler_.cancel(token_);
        token_ = 0;
    }
}

} // namespace qst
