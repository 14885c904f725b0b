#include "QSTToolKit/TKBanner/TKBannerPresenter.h"

namespace qst {

TKBannerPresenter::TKBannerPresenter(QObject* parent) : TKBannerPresenter(Scheduler::main(), parent)
{
}

TKBannerPresenter::TKBannerPresenter(Scheduler& scheduler, QObject* parent)
    : QObject(parent), transient_(scheduler, kLifetime, [this] { setData(std::nullopt); })
{
}

void TKBannerPresenter::setData(std::optional<TKBannerData> data)
{
    data_ = std::move(data);
    emit dataChanged();
}

QString TKBannerPresenter::title() const
{
    return hasTitle() ? QString::fromStdString(*data_->title) : QString();
}

QString TKBannerPresenter::detail() const
{
    return data_ ? QString::fromStdString(data_->detail) : QString();
}

QColor TKBannerPresenter::backgroundColor() const
{
    return bannerBackground(data_ ? data_->type : BannerType::info);
}

} // namespace qst
