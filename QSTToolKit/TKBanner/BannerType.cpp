#include "QSTToolKit/TKBanner/BannerType.h"

#include "QSTToolKit/TKColor.h"

namespace qst {

QColor bannerBackground(BannerType type)
{
    switch (type) {
    case BannerType::info:
        return QColor(31, 111, 178);
    case BannerType::warning:
        return QColor(154, 103, 0);
    case BannerType::success:
        // green6 itself carries white text at just under 4.5:1.
        return TKColor::green6().darker(125);
    case BannerType::error:
        return QColor(214, 52, 42);
    }
    return QColor(31, 111, 178);
}

} // namespace qst
