#pragma once

#include "QSTToolKit/Extensions/FontName.h"

#include <QFont>

namespace qst {

// The fixed font styles of every screen, each built once on first use and shared. Sizes are the
// design's points, which are device-independent pixels: a style of size 14 has pixel size 14,
// whatever the screen's dots per inch. QML reaches the same fonts as the TKFont singleton of
// `import QSTToolKit`.
//
// The faces come from the system's fonts (the Debian packages that scripts/install-deps installs).
// The Inter faces are Inter itself. Poppins has no Debian package: while it is not installed,
// the family name "Poppins" stands for League Spartan, the nearest geometric family that is.
// A family that is missing altogether falls back to the system's sans-serif font of the same
// size, with a warning.
//
// Some texts carry emoji ("🚫 Device Limit Reached"). They come from a colour emoji font: the
// system's when it has one, else the copy the application carries in "fonts" beside its
// executable (emojiFontFileName), loaded before the first style is made.
class TKFont {
public:
    TKFont() = delete;

    static const QFont& poppinsMedium32();
    static const QFont& poppinsMedium40();
    static const QFont& poppinsMedium32Alt();
    static const QFont& poppinsMedium28();
    static const QFont& poppinsSemiBold24();
    static const QFont& poppinsSemiBold20();
    static const QFont& interRegular18();
    static const QFont& interRegular16();
    static const QFont& interRegular14();
    static const QFont& interRegular12();
    static const QFont& interMedium16Alt();
    static const QFont& interMedium16();
    static const QFont& interMedium18();
    static const QFont& interMedium14();
    static const QFont& interMedium12();
    static const QFont& interMedium8();
    // The two styles that widgets take as a plain font object rather than a view font; in Qt
    // both kinds are the same type.
    static const QFont& nsInterMedium12();
    static const QFont& nsInterRegular16();

    // The font of a face at a size, made anew on each call.
    static QFont font(FontName face, int size);

    // The family that stands in for Poppins while it is not installed.
    static QString poppinsStandIn();

    // The file name of the colour emoji font the application carries.
    static QString emojiFontFileName();
    // Whether a colour emoji family is available to the process (installed or loaded).
    static bool hasEmojiFamily();
    // Makes a colour emoji family available: none is loaded when one is already there; otherwise
    // the font file at `bundledFile` is loaded. False, with a warning, when there is still none.
    static bool ensureEmojiFamily(const QString& bundledFile);
};

} // namespace qst
