#include "QSTToolKit/TKFont.h"

#include "QSTShared/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

#include <algorithm>
#include <mutex>

namespace qst {

namespace {

const QString interFamily = QStringLiteral("Inter");
const QString poppinsFamily = QStringLiteral("Poppins");

// Makes the family names of both faces resolve once per process: "Poppins" stands for its
// stand-in while it is not installed; a family with no installed face gets a warning.
void registerFamilies()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!QFontDatabase::hasFamily(poppinsFamily)) {
            if (QFontDatabase::hasFamily(TKFont::poppinsStandIn())) {
                QFont::insertSubstitution(poppinsFamily, TKFont::poppinsStandIn());
            } else {
                QST_LOG_WARNING("Neither {} nor {} is installed; the system font stands in", poppinsFamily,
                    TKFont::poppinsStandIn());
            }
        }
        if (!QFontDatabase::hasFamily(interFamily)) {
            QST_LOG_WARNING("{} is not installed; the system font stands in", interFamily);
        }
        if (QCoreApplication::instance()) {
            const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
            TKFont::ensureEmojiFamily(fonts.filePath(TKFont::emojiFontFileName()));
        }
    });
}

QFont::Weight weightOf(FontName face)
{
    switch (face) {
    case FontName::poppinsRegular:
    case FontName::interRegular:
        return QFont::Normal;
    case FontName::poppinsMedium:
    case FontName::interMedium:
        return QFont::Medium;
    case FontName::poppinsSemiBold:
        return QFont::DemiBold;
    case FontName::poppinsBold:
    case FontName::interBold:
        return QFont::Bold;
    }
    return QFont::Normal;
}

const QString& familyOf(FontName face)
{
    switch (face) {
    case FontName::poppinsRegular:
    case FontName::poppinsBold:
    case FontName::poppinsSemiBold:
    case FontName::poppinsMedium:
        return poppinsFamily;
    case FontName::interRegular:
    case FontName::interBold:
    case FontName::interMedium:
        return interFamily;
    }
    return interFamily;
}

} // namespace

QString TKFont::poppinsStandIn()
{
    return QStringLiteral("League Spartan");
}

QString TKFont::emojiFontFileName()
{
    return QStringLiteral("NotoColorEmoji.ttf");
}

bool TKFont::hasEmojiFamily()
{
    const QStringList families = QFontDatabase::families();
    return std::any_of(families.begin(), families.end(),
        [](const QString& family) { return family.contains(QStringLiteral("Emoji"), Qt::CaseInsensitive); });
}

bool TKFont::ensureEmojiFamily(const QString& bundledFile)
{
    if (hasEmojiFamily()) {
        return true;
    }
    const int id = QFontDatabase::addApplicationFont(bundledFile);
    if (id < 0 || !hasEmojiFamily()) {
        if (id >= 0) {
            QFontDatabase::removeApplicationFont(id);
        }
        QST_LOG_WARNING("No colour emoji font is installed and {} cannot be loaded; emoji show as boxes", bundledFile);
        return false;
    }
    QST_LOG_INFO("No colour emoji font is installed; loaded {}", bundledFile);
    return true;
}

QFont TKFont::font(FontName face, int size)
{
    registerFamilies();
    QFont font(familyOf(face));
    font.setWeight(weightOf(face));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(size);
    return font;
}

#define QST_TK_FONT(name, face, size)                                                                                  \
    const QFont& TKFont::name()                                                                                        \
    {                                                                                                                  \
        static const QFont value = font(FontName::face, size);                                                         \
        return value;                                                                                                  \
    }

QST_TK_FONT(poppinsMedium32, poppinsMedium, 32)
QST_TK_FONT(poppinsMedium40, poppinsMedium, 40)
QST_TK_FONT(poppinsMedium32Alt, poppinsMedium, 32)
QST_TK_FONT(poppinsMedium28, poppinsMedium, 28)
QST_TK_FONT(poppinsSemiBold24, poppinsSemiBold, 24)
QST_TK_FONT(poppinsSemiBold20, poppinsSemiBold, 20)
QST_TK_FONT(interRegular18, interRegular, 18)
QST_TK_FONT(interRegular16, interRegular, 16)
QST_TK_FONT(interRegular14, interRegular, 14)
QST_TK_FONT(interRegular12, interRegular, 12)
QST_TK_FONT(interMedium16Alt, interMedium, 16)
QST_TK_FONT(interMedium16, interMedium, 16)
QST_TK_FONT(interMedium18, interMedium, 18)
QST_TK_FONT(interMedium14, interMedium, 14)
QST_TK_FONT(interMedium12, interMedium, 12)
QST_TK_FONT(interMedium8, interMedium, 8)
QST_TK_FONT(nsInterMedium12, interMedium, 12)
QST_TK_FONT(nsInterRegular16, interRegular, 16)

#undef QST_TK_FONT

} // namespace qst
