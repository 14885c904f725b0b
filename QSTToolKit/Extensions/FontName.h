#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace qst {

// The faces of the application's two font families. The raw value of a face is its PostScript
// name; the Inter medium and bold faces carry the regular face's name as their prefix.
enum class FontName {
    poppinsRegular,
    poppinsBold,
    poppinsSemiBold,
    poppinsMedium,
    interRegular,
    interBold,
    interMedium,
};

// The PostScript name of a face, such as "Inter-Regular_Medium".
QString fontNameRawValue(FontName face);

// The face whose PostScript name equals `rawValue` exactly (letter case included); none for any
// other text.
std::optional<FontName> fontNameFromRawValue(QStringView rawValue);

// Every face, in declaration order.
const std::array<FontName, 7>& allFontNames();

} // namespace qst
