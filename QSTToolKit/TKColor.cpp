#include "QSTToolKit/TKColor.h"

#include "QSTShared/Json.h"
#include "QSTShared/Log.h"

#include <QFile>
#include <QHash>

namespace qst {

namespace {

const QString catalogueResource = QStringLiteral(":/Resources/colors/colors.json");

// Reads the catalogue: an object from colour name to "#RRGGBB" or "#AARRGGBB". Entries that are
// not colours are logged and left out; an unreadable catalogue leaves every name missing.
QHash<QString, QColor> readCatalogue()
{
    QHash<QString, QColor> colours;
    QFile file(catalogueResource);
    if (!file.open(QIODevice::ReadOnly)) {
        QST_LOG_ERROR("Colour catalogue {} cannot be opened: {}", catalogueResource, file.errorString());
        return colours;
    }
    try {
        const Json json = parseJson(file.readAll());
        if (!json.is_object()) {
            QST_LOG_ERROR("Colour catalogue {} is not an object", catalogueResource);
            return colours;
        }
        for (const auto& [name, value] : json.items()) {
            const QString key = QString::fromStdString(name);
            const QColor colour
                = value.is_string() ? QColor::fromString(QString::fromStdString(value.get<std::string>())) : QColor();
            if (!colour.isValid()) {
                QST_LOG_ERROR("Colour catalogue entry {} is not a colour", key);
                continue;
            }
            colours.insert(key, colour);
        }
    } catch (const std::exception& error) {
        QST_LOG_ERROR("Colour catalogue {} cannot be read: {}", catalogueResource, error.what());
    }
    return colours;
}

const QHash<QString, QColor>& catalogue()
{
    static const QHash<QString, QColor> colours = readCatalogue();
    return colours;
}

} // namespace

QColor TKColor::named(const QString& name)
{
    const auto it = catalogue().constFind(name);
    if (it == catalogue().constEnd()) {
        QST_LOG_ERROR("Colour {} is missing from the colour catalogue", name);
        return QColor(0x80, 0x80, 0x80);
    }
    return *it;
}

const std::array<std::string_view, 33>& TKColor::paletteNames()
{
    static constexpr std::array<std::string_view, 33> names { "lightBlue", "backgroundMedium", "backgroundLight",
        "lightGray", "lightGray2", "lightGray3", "green4", "green6", "gray1", "gray3", "gray4", "gray5", "gray6",
        "mediumGray", "purple1", "purple2", "purple3", "purple6", "purple4", "purple5", "purple999",
        "interventionBlackPurple", "orange2", "red3", "red4", "red1", "red2", "green1", "orange1", "orange5", "orange6",
        "accent5", "accent2" };
    return names;
}

#define QST_TK_COLOR(name)                                                                                             \
    const QColor& TKColor::name()                                                                                      \
    {                                                                                                                  \
        static const QColor value = named(QStringLiteral(#name));                                                      \
        return value;                                                                                                  \
    }

QST_TK_COLOR(lightBlue)
QST_TK_COLOR(backgroundMedium)
QST_TK_COLOR(backgroundLight)
QST_TK_COLOR(lightGray)
QST_TK_COLOR(lightGray2)
QST_TK_COLOR(lightGray3)
QST_TK_COLOR(green4)
QST_TK_COLOR(green6)
QST_TK_COLOR(gray1)
QST_TK_COLOR(gray3)
QST_TK_COLOR(gray4)
QST_TK_COLOR(gray5)
QST_TK_COLOR(gray6)
QST_TK_COLOR(mediumGray)
QST_TK_COLOR(purple1)
QST_TK_COLOR(purple2)
QST_TK_COLOR(purple3)
QST_TK_COLOR(purple6)
QST_TK_COLOR(purple4)
QST_TK_COLOR(purple5)
QST_TK_COLOR(purple999)
QST_TK_COLOR(interventionBlackPurple)
QST_TK_COLOR(orange2)
QST_TK_COLOR(red3)
QST_TK_COLOR(red4)
QST_TK_COLOR(red1)
QST_TK_COLOR(red2)
QST_TK_COLOR(green1)
QST_TK_COLOR(orange1)
QST_TK_COLOR(orange5)
QST_TK_COLOR(orange6)
QST_TK_COLOR(accent5)
QST_TK_COLOR(accent2)

#undef QST_TK_COLOR

} // namespace qst
