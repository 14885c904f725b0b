#pragma once

#include "QSTToolKit/TKFont.h"

#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace qst {

// The TKFont singleton of QML: one read-only font property per style (TKFont.interMedium14), and
// font() for a face by its PostScript name at any size.
class TKFontQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TKFont)
    QML_SINGLETON
    Q_PROPERTY(QFont poppinsMedium32 READ poppinsMedium32 CONSTANT)
    Q_PROPERTY(QFont poppinsMedium40 READ poppinsMedium40 CONSTANT)
    Q_PROPERTY(QFont poppinsMedium32Alt READ poppinsMedium32Alt CONSTANT)
    Q_PROPERTY(QFont poppinsMedium28 READ poppinsMedium28 CONSTANT)
    Q_PROPERTY(QFont poppinsSemiBold24 READ poppinsSemiBold24 CONSTANT)
    Q_PROPERTY(QFont poppinsSemiBold20 READ poppinsSemiBold20 CONSTANT)
    Q_PROPERTY(QFont interRegular18 READ interRegular18 CONSTANT)
    Q_PROPERTY(QFont interRegular16 READ interRegular16 CONSTANT)
    Q_PROPERTY(QFont interRegular14 READ interRegular14 CONSTANT)
    Q_PROPERTY(QFont interRegular12 READ interRegular12 CONSTANT)
    Q_PROPERTY(QFont interMedium16Alt READ interMedium16Alt CONSTANT)
    Q_PROPERTY(QFont interMedium16 READ interMedium16 CONSTANT)
    Q_PROPERTY(QFont interMedium18 READ interMedium18 CONSTANT)
    Q_PROPERTY(QFont interMedium14 READ interMedium14 CONSTANT)
    Q_PROPERTY(QFont interMedium12 READ interMedium12 CONSTANT)
    Q_PROPERTY(QFont interMedium8 READ interMedium8 CONSTANT)
    Q_PROPERTY(QFont nsInterMedium12 READ nsInterMedium12 CONSTANT)
    Q_PROPERTY(QFont nsInterRegular16 READ nsInterRegular16 CONSTANT)

public:
    using QObject::QObject;

    QFont poppinsMedium32() const { return TKFont::poppinsMedium32(); }
    QFont poppinsMedium40() const { return TKFont::poppinsMedium40(); }
    QFont poppinsMedium32Alt() const { return TKFont::poppinsMedium32Alt(); }
    QFont poppinsMedium28() const { return TKFont::poppinsMedium28(); }
    QFont poppinsSemiBold24() const { return TKFont::poppinsSemiBold24(); }
    QFont poppinsSemiBold20() const { return TKFont::poppinsSemiBold20(); }
    QFont interRegular18() const { return TKFont::interRegular18(); }
    QFont interRegular16() const { return TKFont::interRegular16(); }
    QFont interRegular14() const { return TKFont::interRegular14(); }
    QFont interRegular12() const { return TKFont::interRegular12(); }
    QFont interMedium16Alt() const { return TKFont::interMedium16Alt(); }
    QFont interMedium16() const { return TKFont::interMedium16(); }
    QFont interMedium18() const { return TKFont::interMedium18(); }
    QFont interMedium14() const { return TKFont::interMedium14(); }
    QFont interMedium12() const { return TKFont::interMedium12(); }
    QFont interMedium8() const { return TKFont::interMedium8(); }
    QFont nsInterMedium12() const { return TKFont::nsInterMedium12(); }
    QFont nsInterRegular16() const { return TKFont::nsInterRegular16(); }

    // The font of the face named `postScriptName` (such as "Inter-Regular") at `size`; the
    // Inter regular face for a name that is no face.
    Q_INVOKABLE QFont font(const QString& postScriptName, int size) const;
};

} // namespace qst
