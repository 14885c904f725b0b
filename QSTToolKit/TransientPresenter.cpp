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
    cancel();
    token_ = scheduler_.schedule(lifetime_, [this] {
        token_ = 0;
        clear_();
    });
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
