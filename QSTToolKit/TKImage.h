#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

namespace qst {

// The images of every screen by name: the application's image assets ("close-icon",
// "HeaderLogo") and the symbols the screens name ("xmark", "chevron.down"), all drawn for this
// application and kept in Resources/icons as SVG (or PNG). Symbols are single-colour, so that a
// view can tint them. QML reaches the same as TKImage.url("xmark") of `import QSTToolKit`.
class TKImage {
public:
    TKImage() = delete;

    // The resource URL of the image `name` (qrc:/Resources/icons/<name>.svg or .png); an empty URL
    // and an error record for a name without an image.
    static QUrl url(QStringView name);
};

} // namespace qst
