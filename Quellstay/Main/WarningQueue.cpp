#include "Quellstay/Main/WarningQueue.h"

#include <algorithm>

namespace qst {

void WarningQueue::add(TKBannerData warning)
{
    if (current_ == warning || std::find(waiting_.begin(), waiting_.end(), warning) != waiting_.end()) {
        return;
    }
    if (current_) {
        waiting_.push_back(std::move(warning));
        return;
    }
    current_ = std::move(warning);
    emit changed();
}

void WarningQueue::close()
{
    if (!current_) {
        return;
    }
    current_.reset();
    if (!waiting_.empty()) {
        current_ = std::move(waiting_.front());
        waiting_.pop_front();
    }
    emit changed();
}

void WarningQueue::clear()
{
    waiting_.clear();
    if (current_) {
        current_.reset();
        emit changed();
    }
}

QString WarningQueue::text() const
{
    if (!current_) {
        return {};
    }
    const QString detail = QString::fromStdString(current_->detail);
    return current_->title ? QString::fromStdString(*current_->title) + QStringLiteral(": ") + detail : detail;
}

QColor WarningQueue::backgroundColor() const
{
    return bannerBackground(current_ ? current_->type : BannerType::warning);
}

} // namespace qst
