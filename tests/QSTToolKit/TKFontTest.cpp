#include "QSTToolKit/TKFont.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace qst {
namespace {

using Accessor = const QFont& (*)();

struct Style {
    const char* name;
    Accessor accessor;
    FontName face;
    int size;
};

const Style styles[] = {
    { "poppinsMedium32", &TKFont::poppinsMedium32, FontName::poppinsMedium, 32 },
    { "poppinsMedium40", &TKFont::poppinsMedium40, FontName::poppinsMedium, 40 },
    { "poppinsMedium32Alt", &TKFont::poppinsMedium32Alt, FontName::poppinsMedium, 32 },
    { "poppinsMedium28", &TKFont::poppinsMedium28, FontName::poppinsMedium, 28 },
    { "poppinsSemiBold24", &TKFont::poppinsSemiBold24, FontName::poppinsSemiBold, 24 },
    { "poppinsSemiBold20", &TKFont::poppinsSemiBold20, FontName::poppinsSemiBold, 20 },
    { "interRegular18", &TKFont::interRegular18, FontName::interRegular, 18 },
    { "interRegular16", &TKFont::interRegular16, FontName::interRegular, 16 },
    { "interRegular14", &TKFont::interRegular14, FontName::interRegular, 14 },
    { "interRegular12", &TKFont::interRegular12, FontName::interRegular, 12 },
    { "interMedium16Alt", &TKFont::interMedium16Alt, FontName::interMedium, 16 },
    { "interMedium16", &TKFont::interMedium16, FontName::interMedium, 16 },
    { "interMedium18", &TKFont::interMedium18, FontName::interMedium, 18 },
    { "interMedium14", &TKFont::interMedium14, FontName::interMedium, 14 },
    { "interMedium12", &TKFont::interMedium12, FontName::interMedium, 12 },
    { "interMedium8", &TKFont::interMedium8, FontName::interMedium, 8 },
    { "nsInterMedium12", &TKFont::nsInterMedium12, FontName::interMedium, 12 },
    { "nsInterRegular16", &TKFont::nsInterRegular16, FontName::interRegular, 16 },
};

TEST(TKFont, EveryStyleIsSharedAndHasTheFaceAndSizeOfTheTable)
{
    for (const Style& style : styles) {
        SCOPED_TRACE(style.name);
        const QFont& font = style.accessor();
        EXPECT_EQ(&font, &style.accessor());
        EXPECT_EQ(font.pixelSize(), style.size);
        EXPECT_EQ(font, TKFont::font(style.face, style.size));
    }
}

TEST(TKFont, FacesResolveToInstalledFamiliesWithTheirWeights)
{
    const QFontInfo medium(TKFont::interMedium14());
    EXPECT_EQ(medium.family(), QStringLiteral("Inter"));
    EXPECT_EQ(medium.weight(), QFont::Medium);
    EXPECT_EQ(medium.pixelSize(), 14);

    const QFontInfo regular(TKFont::interRegular16());
    EXPECT_EQ(regular.family(), QStringLiteral("Inter"));
    EXPECT_EQ(regular.weight(), QFont::Normal);

    // Poppins itself when installed, else its stand-in; never the system's default font.
    const QString poppins
        = QFontDatabase::hasFamily(QStringLiteral("Poppins")) ? QStringLiteral("Poppins") : TKFont::poppinsStandIn();
    const QFontInfo title(TKFont::poppinsMedium32());
    EXPECT_EQ(title.family(), poppins);
    EXPECT_EQ(title.weight(), QFont::Medium);
    EXPECT_EQ(QFontInfo(TKFont::poppinsSemiBold24()).weight(), QFont::DemiBold);
}

TEST(FontName, RawValuesAreThePostScriptNamesInDeclarationOrder)
{
    const std::array<std::pair<FontName, const char*>, 7> expected { {
        { FontName::poppinsRegular, "Poppins-Regular" },
        { FontName::poppinsBold, "Poppins-Bold" },
        { FontName::poppinsSemiBold, "Poppins-SemiBold" },
        { FontName::poppinsMedium, "Poppins-Medium" },
        { FontName::interRegular, "Inter-Regular" },
        { FontName::interBold, "Inter-Regular_Bold" },
        { FontName::interMedium, "Inter-Regular_Medium" },
    } };
    ASSERT_EQ(allFontNames().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(allFontNames()[i], expected[i].first);
        EXPECT_EQ(fontNameRawValue(expected[i].first), QString::fromLatin1(expected[i].second));
        EXPECT_EQ(fontNameFromRawValue(QString::fromLatin1(expected[i].second)), expected[i].first);
    }
}

TEST(FontName, OnlyAnExactRawValueNamesAFace)
{
    for (const char* text : { "inter-regular_medium", "Inter-Regular_Medium ", "Inter-Medium", "Inter", "" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fontNameFromRawValue(QString::fromLatin1(text)), std::nullopt);
    }
}

} // namespace
} // namespace qst
