#include "QSTToolKit/Extensions/FontName.h"

namespace qst {

QString fontNameRawValue(FontName face)
{
    switch (face) {
    case FontName::poppinsRegular:
        return QStringLiteral("Poppins-Regular");
    case FontName::poppinsBold:
        return QStringLiteral("Poppins-Bold");
    case FontName::poppinsSemiBold:
        return QStringLiteral("Poppins-SemiBold");
    case FontName::poppinsMedium:
        return QStringLiteral("Poppins-Medium");
    case FontName::interRegular:
        return QStringLiteral("Inter-Regular");
    case FontName::interBold:
        return QStringLiteral("Inter-Regular_Bold");
    case FontName::interMedium:
        return QStringLiteral("Inter-Regular_Medium");
    }
    return {};
}

std::optional<FontName> fontNameFromRawValue(QStringView rawValue)
{
    for (const FontName face : allFontNames()) {
        if (fontNameRawValue(face) == rawValue) {
            return face;
        }
    }
    return std::nullopt;
}

const std::array<FontName, 7>& allFontNames()
{
    static constexpr std::array<FontName, 7> faces { FontName::poppinsRegular, FontName::poppinsBold,
        FontName::poppinsSemiBold, FontName::poppinsMedium, FontName::interRegular, FontName::interBold,
        FontName::interMedium };
    return faces;
}

} // namespace qst
