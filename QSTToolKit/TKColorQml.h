#pragma once

#include "QSTToolKit/TKColor.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace qst {

// The TKColor singleton of QML: one read-only property per palette colour (TKColor.gray1), and
// named() for the catalogue's other colours (TKColor.named("#E6E0E9")).
class TKColorQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TKColor)
    QML_SINGLETON
    Q_PROPERTY(QColor lightBlue READ lightBlue CONSTANT)
    Q_PROPERTY(QColor backgroundMedium READ backgroundMedium CONSTANT)
    Q_PROPERTY(QColor backgroundLight READ backgroundLight CONSTANT)
    Q_PROPERTY(QColor lightGray READ lightGray CONSTANT)
    Q_PROPERTY(QColor lightGray2 READ lightGray2 CONSTANT)
    Q_PROPERTY(QColor lightGray3 READ lightGray3 CONSTANT)
    Q_PROPERTY(QColor green4 READ green4 CONSTANT)
    Q_PROPERTY(QColor green6 READ green6 CONSTANT)
    Q_PROPERTY(QColor gray1 READ gray1 CONSTANT)
    Q_PROPERTY(QColor gray3 READ gray3 CONSTANT)
    Q_PROPERTY(QColor gray4 READ gray4 CONSTANT)
    Q_PROPERTY(QColor gray5 READ gray5 CONSTANT)
    Q_PROPERTY(QColor gray6 READ gray6 CONSTANT)
    Q_PROPERTY(QColor mediumGray READ mediumGray CONSTANT)
    Q_PROPERTY(QColor purple1 READ purple1 CONSTANT)
    Q_PROPERTY(QColor purple2 READ purple2 CONSTANT)
    Q_PROPERTY(QColor purple3 READ purple3 CONSTANT)
    Q_PROPERTY(QColor purple6 READ purple6 CONSTANT)
    Q_PROPERTY(QColor purple4 READ purple4 CONSTANT)
    Q_PROPERTY(QColor purple5 READ purple5 CONSTANT)
    Q_PROPERTY(QColor purple999 READ purple999 CONSTANT)
    Q_PROPERTY(QColor interventionBlackPurple READ interventionBlackPurple CONSTANT)
    Q_PROPERTY(QColor orange2 READ orange2 CONSTANT)
    Q_PROPERTY(QColor red3 READ red3 CONSTANT)
    Q_PROPERTY(QColor red4 READ red4 CONSTANT)
    Q_PROPERTY(QColor red1 READ red1 CONSTANT)
    Q_PROPERTY(QColor red2 READ red2 CONSTANT)
    Q_PROPERTY(QColor green1 READ green1 CONSTANT)
    Q_PROPERTY(QColor orange1 READ orange1 CONSTANT)
    Q_PROPERTY(QColor orange5 READ orange5 CONSTANT)
    Q_PROPERTY(QColor orange6 READ orange6 CONSTANT)
    Q_PROPERTY(QColor accent5 READ accent5 CONSTANT)
    Q_PROPERTY(QColor accent2 READ accent2 CONSTANT)

public:
    using QObject::QObject;

    QColor lightBlue() const { return TKColor::lightBlue(); }
    QColor backgroundMedium() const { return TKColor::backgroundMedium(); }
    QColor backgroundLight() const { return TKColor::backgroundLight(); }
    QColor lightGray() const { return TKColor::lightGray(); }
    QColor lightGray2() const { return TKColor::lightGray2(); }
    QColor lightGray3() const { return TKColor::lightGray3(); }
    QColor green4() const { return TKColor::green4(); }
    QColor green6() const { return TKColor::green6(); }
    QColor gray1() const { return TKColor::gray1(); }
    QColor gray3() const { return TKColor::gray3(); }
    QColor gray4() const { return TKColor::gray4(); }
    QColor gray5() const { return TKColor::gray5(); }
    QColor gray6() const { return TKColor::gray6(); }
    QColor mediumGray() const { return TKColor::mediumGray(); }
    QColor purple1() const { return TKColor::purple1(); }
    QColor purple2() const { return TKColor::purple2(); }
    QColor purple3() const { return TKColor::purple3(); }
    QColor purple6() const { return TKColor::purple6(); }
    QColor purple4() const { return TKColor::purple4(); }
    QColor purple5() const { return TKColor::purple5(); }
    QColor purple999() const { return TKColor::purple999(); }
    QColor interventionBlackPurple() const { return TKColor::interventionBlackPurple(); }
    QColor orange2() const { return TKColor::orange2(); }
    QColor red3() const { return TKColor::red3(); }
    QColor red4() const { return TKColor::red4(); }
    QColor red1() const { return TKColor::red1(); }
    QColor red2() const { return TKColor::red2(); }
    QColor green1() const { return TKColor::green1(); }
    QColor orange1() const { return TKColor::orange1(); }
    QColor orange5() const { return TKColor::orange5(); }
    QColor orange6() const { return TKColor::orange6(); }
    QColor accent5() const { return TKColor::accent5(); }
    QColor accent2() const { return TKColor::accent2(); }

    Q_INVOKABLE QColor named(const QString& name) const;
};

} // namespace qst
