#include "QSTToolKit/TKFont.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qst {
namespace {

using FontAccessor = const QFont& (*)();

struct Style {
    const char* name;
    FontAccessor accessor;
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

// Whether `text` drawn in the system's sans-serif font shows a saturated red: the colour of the
// "🚫" sign, which a font without colour emoji draws as an outline or an empty box.
bool drawsInRed(const QString& text)
{
    QImage image(120, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(32);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, text);
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() > 180 && pixel.green() < 110 && pixel.blue() < 110) {
                return true;
            }
        }
    }
    return false;
}

TEST(TKFont, EmojiDrawInColour)
{
    EXPECT_TRUE(TKFont::ensureEmojiFamily(QStringLiteral("/nonexistent/NotoColorEmoji.ttf")))
        << "the system's own colour emoji font is taken";
    EXPECT_TRUE(drawsInRed(QStringLiteral("🚫")));
}

// Runs in a process of its own, started by the next test, whose fontconfig knows no emoji font.
TEST(TKFontWithoutSystemEmoji, DISABLED_TheCarriedFontIsLoaded)
{
    ASSERT_FALSE(TKFont::hasEmojiFamily()) << "this process must see no emoji font of the system";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile corrupt(dir.filePath(TKFont::emojiFontFileName()));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("not a font");
    corrupt.close();
    EXPECT_FALSE(TKFont::ensureEmojiFamily(corrupt.fileName()));
    EXPECT_FALSE(TKFont::ensureEmojiFamily(dir.filePath(QStringLiteral("missing.ttf"))));
    EXPECT_FALSE(TKFont::hasEmojiFamily());

    const QString carried = QStringLiteral(QST_BUNDLED_FONTS_DIR "/") + TKFont::emojiFontFileName();
    ASSERT_TRUE(QFile::exists(carried)) << carried.toStdString();
    EXPECT_TRUE(TKFont::ensureEmojiFamily(carried));
    EXPECT_TRUE(TKFont::hasEmojiFamily());
    EXPECT_TRUE(drawsInRed(QStringLiteral("🚫")));
}

TEST(TKFont, WithoutASystemEmojiFontTheCarriedOneIsLoaded)
{
    // The system's fontconfig rules, but only the DejaVu fonts.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile config(dir.filePath(QStringLiteral("fonts.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                "<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir>"
                                "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>"
                                "<cachedir>%1</cachedir></fontconfig>\n")
                     .arg(dir.filePath(QStringLiteral("cache")))
                     .toUtf8());
    config.close();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), config.fileName());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=TKFontWithoutSystemEmoji.DISABLED_TheCarriedFontIsLoaded") });
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace
} // namespace qst
