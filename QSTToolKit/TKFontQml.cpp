#include "QSTToolKit/TKFontQml.h"

#include "QSTShared/Log.h"
#include "QSTToolKit/TKFont.h"

namespace qst {

TKFontQml::TKFontQml(QObject* parent) : QQmlPropertyMap(this, parent)
{
    insert(QStringLiteral("poppinsMedium32"), TKFont::poppinsMedium32());
    insert(QStringLiteral("poppinsMedium40"), TKFont::poppinsMedium40());
    insert(QStringLiteral("poppinsMedium32Alt"), TKFont::poppinsMedium32Alt());
    insert(QStringLiteral("poppinsMedium28"), TKFont::poppinsMedium28());
    insert(QStringLiteral("poppinsSemiBold24"), TKFont::poppinsSemiBold24());
    insert(QStringLiteral("poppinsSemiBold20"), TKFont::poppinsSemiBold20());
    insert(QStringLiteral("interRegular18"), TKFont::interRegular18());
    insert(QStringLiteral("interRegular16"), TKFont::interRegular16());
    insert(QStringLiteral("interRegular14"), TKFont::interRegular14());
    insert(QStringLiteral("interRegular12"), TKFont::interRegular12());
    insert(QStringLiteral("interMedium16Alt"), TKFont::interMedium16Alt());
    insert(QStringLiteral("interMedium16"), TKFont::interMedium16());
    insert(QStringLiteral("interMedium18"), TKFont::interMedium18());
    insert(QStringLiteral("interMedium14"), TKFont::interMedium14());
    insert(QStringLiteral("interMedium12"), TKFont::interMedium12());
    insert(QStringLiteral("interMedium8"), TKFont::interMedium8());
    insert(QStringLiteral("nsInterMedium12"), TKFont::nsInterMedium12());
    insert(QStringLiteral("nsInterRegular16"), TKFont::nsInterRegular16());
}

QFont TKFontQml::font(const QString& postScriptName, int size) const
{
    const auto face = fontNameFromRawValue(postScriptName);
    if (!face) {
        QST_LOG_ERROR("No font face is named {}", postScriptName);
        return TKFont::font(FontName::interRegular, size);
    }
    return TKFont::font(*face, size);
}

QVariant TKFontQml::updateValue(const QString& key, const QVariant&)
{
    // The styles are constant: a write from QML keeps the style.
    return value(key);
}

} // namespace qst
