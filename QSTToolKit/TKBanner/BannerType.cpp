#include "QSTToolKit/TKBanner/BannerType.h"

#include "QSTToolKit/TKColor.h"

namespace qst {

QColor bannerBackground(BannerType type)
{
    switch (type) {
    case BannerType::info:
        return QColor(67, 154, 215);
    case BannerType::warning:
        return QColor(255, 204, 0);
    case BannerType::success:
        return TKColor::green6();
    case BannerType::error:
        return QColor(255, 59, 48);
    }
    return QColor(67, 154, 215);
}

} // namespace qst
