#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <string_view>

namespace qst {

// The palette of every screen. Each colour is the colour of the same name in the application's
// colour catalogue (Resources/colors/colors.json), looked up once on first use and shared by all
// views; no view names a colour value itself. QML reaches the same colours as the TKColor
// singleton of `import QSTToolKit`.
class TKColor {
public:
    TKColor() = delete;

    static const QColor& lightBlue();
    static const QColor& backgroundMedium();
    static const QColor& backgroundLight();
    static const QColor& lightGray();
    static const QColor& lightGray2();
    static const QColor& lightGray3();
    static const QColor& green4();
    static const QColor& green6();
    static const QColor& gray1();
    static const QColor& gray3();
    static const QColor& gray4();
    static const QColor& gray5();
    static const QColor& gray6();
    static const QColor& mediumGray();
    static const QColor& purple1();
    static const QColor& purple2();
    static const QColor& purple3();
    static const QColor& purple6();
    static const QColor& purple4();
    static const QColor& purple5();
    static const QColor& purple999();
    static const QColor& interventionBlackPurple();
    static const QColor& orange2();
    static const QColor& red3();
    static const QColor& red4();
    static const QColor& red1();
    static const QColor& red2();
    static const QColor& green1();
    static const QColor& orange1();
    static const QColor& orange5();
    static const QColor& orange6();
    static const QColor& accent5();
    static const QColor& accent2();

    // The names of the palette above, in declaration order.
    static const std::array<std::string_view, 33>& paletteNames();

    // Any colour of the catalogue by its name, the palette's and the few others (such as
    // "#E6E0E9", the off track of switches). A name the catalogue lacks gives mid grey and an
    // error record, so that a missing colour shows instead of vanishing.
    static QColor named(const QString& name);
};

} // namespace qst
