#include "QSTToolKit/TKColor.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

using ColorAccessor = const QColor& (*)();

struct PaletteEntry {
    const char* name;
    ColorAccessor accessor;
};

// Every static against the catalogue entry of its own name.
const PaletteEntry palette[] = {
    { "lightBlue", &TKColor::lightBlue },
    { "backgroundMedium", &TKColor::backgroundMedium },
    { "backgroundLight", &TKColor::backgroundLight },
    { "lightGray", &TKColor::lightGray },
    { "lightGray2", &TKColor::lightGray2 },
    { "lightGray3", &TKColor::lightGray3 },
    { "green4", &TKColor::green4 },
    { "green6", &TKColor::green6 },
    { "gray1", &TKColor::gray1 },
    { "gray3", &TKColor::gray3 },
    { "gray4", &TKColor::gray4 },
    { "gray5", &TKColor::gray5 },
    { "gray6", &TKColor::gray6 },
    { "mediumGray", &TKColor::mediumGray },
    { "purple1", &TKColor::purple1 },
    { "purple2", &TKColor::purple2 },
    { "purple3", &TKColor::purple3 },
    { "purple6", &TKColor::purple6 },
    { "purple4", &TKColor::purple4 },
    { "purple5", &TKColor::purple5 },
    { "purple999", &TKColor::purple999 },
    { "interventionBlackPurple", &TKColor::interventionBlackPurple },
    { "orange2", &TKColor::orange2 },
    { "red3", &TKColor::red3 },
    { "red4", &TKColor::red4 },
    { "red1", &TKColor::red1 },
    { "red2", &TKColor::red2 },
    { "green1", &TKColor::green1 },
    { "orange1", &TKColor::orange1 },
    { "orange5", &TKColor::orange5 },
    { "orange6", &TKColor::orange6 },
    { "accent5", &TKColor::accent5 },
    { "accent2", &TKColor::accent2 },
};

TEST(TKColor, EveryStaticIsTheCatalogueColourOfItsNameAndIsShared)
{
    test::LogCapture log;
    ASSERT_EQ(std::size(palette), TKColor::paletteNames().size());
    for (std::size_t i = 0; i < std::size(palette); ++i) {
        const PaletteEntry& entry = palette[i];
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(TKColor::paletteNames()[i], entry.name);
        const QColor& colour = entry.accessor();
        EXPECT_TRUE(colour.isValid());
        EXPECT_EQ(colour, TKColor::named(QString::fromLatin1(entry.name)));
        EXPECT_EQ(&colour, &entry.accessor());
    }
    // No name of the palette is missing from the catalogue.
    EXPECT_TRUE(log.lines().empty());
}

TEST(TKColor, NamedReachesTheOtherCatalogueColoursAndFlagsMissingOnes)
{
    EXPECT_EQ(TKColor::named(QStringLiteral("#E6E0E9")), QColor(230, 224, 233));
    EXPECT_EQ(TKColor::named(QStringLiteral("#EDEFFF")), QColor(0xED, 0xEF, 0xFF));

    test::LogCapture log;
    EXPECT_EQ(TKColor::named(QStringLiteral("Gray1")), QColor(0x80, 0x80, 0x80));
    EXPECT_TRUE(log.contains("error|Colour Gray1 is missing from the colour catalogue"));
}

} // namespace
} // namespace qst
