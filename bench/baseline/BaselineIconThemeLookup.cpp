#include "baseline/BaselineIconThemeLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace qst::baseline {

namespace {

const QString kFallbackTheme = QStringLiteral("hicolor");

// How far the icons of a theme directory are from the wanted size (0 when they fit).
int sizeDistance(const QSettings& index, const QString& directory, int wanted)
{
    const auto number = [&](const char* key, int fallback) {
        bool ok = false;
        const int value = index.value(directory + u'/' + QLatin1String(key)).toInt(&ok);
        return ok ? value : fallback;
    };
    const int scale = std::max(1, number("Scale", 1));
    const int size = number("Size", 0) * scale;
    const QString type = index.value(directory + QStringLiteral("/Type"), QStringLiteral("Threshold")).toString();
    int minimum = size;
    int maximum = size;
    if (type == QLatin1String("Scalable")) {
        minimum = number("MinSize", size / scale) * scale;
        maximum = number("MaxSize", size / scale) * scale;
    } else if (type == QLatin1String("Threshold")) {
        const int threshold = number("Threshold", 2) * scale;
        minimum = size - threshold;
        maximum = size + threshold;
    }
    if (wanted < minimum) {
        return minimum - wanted;
    }
    if (wanted > maximum) {
        return wanted - maximum;
    }
    return 0;
}

QStringList listValue(const QSettings& index, const QString& key)
{
    // QSettings reads "a,b,c" as a list and "a" as a single text.
    const QVariant value = index.value(key);
    QStringList items = value.toStringList();
    if (items.isEmpty() && !value.toString().isEmpty()) {
        items = value.toString().split(u',');
    }
    for (QString& item : items) {
        item = item.trimmed();
    }
    items.removeAll(QString());
    return items;
}

} // namespace

QStringList BaselineIconThemeLookup::defaultBaseDirectories()
{
    QStringList bases { QDir::homePath() + QStringLiteral("/.icons") };
    const QStringList dataDirectories = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& data : dataDirectories) {
        bases.append(data + QStringLiteral("/icons"));
    }
    for (const QString& data : dataDirectories) {
        bases.append(data + QStringLiteral("/pixmaps"));
    }
    return bases;
}

BaselineIconThemeLookup::BaselineIconThemeLookup(QString themeName, QStringList baseDirectories)
    : themeName_(std::move(themeName)), baseDirectories_(std::move(baseDirectories))
{
    const auto formats = QImageReader::supportedImageFormats();
    for (const char* extension : { "png", "svg", "xpm" }) {
        if (formats.contains(extension)) {
            extensions_.append(QLatin1String(extension));
        }
    }
}

std::optional<QString> BaselineIconThemeLookup::find(const QString& icon) const
{
    if (icon.isEmpty()) {
        return std::nullopt;
    }
    if (QDir::isAbsolutePath(icon)) {
        const QFileInfo file(icon);
        return file.isFile() && file.isReadable() ? std::optional<QString>(file.filePath()) : std::nullopt;
    }
    if (icon.contains(u'/')) {
        return std::nullopt; // a relative path is not an icon name
    }
    // Some entries name the file ("app.png") where a name belongs.
    QString name = icon;
    for (const QString& extension : { QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("xpm") }) {
        if (name.endsWith(u'.' + extension)) {
            name.chop(extension.size() + 1);
            break;
        }
    }

    QStringList visited;
    if (!themeName_.isEmpty()) {
        if (auto file = findInTheme(themeName_, name, visited)) {
            return file;
        }
    }
    if (!visited.contains(kFallbackTheme)) {
        if (auto file = findInTheme(kFallbackTheme, name, visited)) {
            return file;
        }
    }
    for (const QString& base : baseDirectories_) {
        if (auto file = findFile(base, name)) {
            return file;
        }
    }
    return std::nullopt;
}

const BaselineIconThemeLookup::ThemeIndex& BaselineIconThemeLookup::themeIndex(const QString& theme) const
{
    auto found = themes_.find(theme);
    if (found != themes_.end()) {
        return found->second;
    }
    ThemeIndex index;
    for (const QString& base : baseDirectories_) {
        const QString path = base + u'/' + theme + QStringLiteral("/index.theme");
        if (!QFile::exists(path)) {
            continue;
        }
        const QSettings settings(path, QSettings::IniFormat);
        if (settings.status() != QSettings::NoError) {
            continue;
        }
        index.exists = true;
        index.inherits = listValue(settings, QStringLiteral("Icon Theme/Inherits"));
        QStringList directories = listValue(settings, QStringLiteral("Icon Theme/Directories"));
        directories += listValue(settings, QStringLiteral("Icon Theme/ScaledDirectories"));
        std::vector<std::pair<int, QString>> ranked;
        for (const QString& directory : directories) {
            ranked.emplace_back(sizeDistance(settings, directory, kWantedSize), directory);
        }
        std::stable_sort(
            ranked.begin(), ranked.end(), [](const auto& left, const auto& right) { return left.first < right.first; });
        for (auto& entry : ranked) {
            index.directories.append(std::move(entry.second));
        }
        break;
    }
    return themes_.emplace(theme, std::move(index)).first->second;
}

std::optional<QString> BaselineIconThemeLookup::findInTheme(
    const QString& theme, const QString& name, QStringList& visited) const
{
    if (visited.contains(theme)) {
        return std::nullopt;
    }
    visited.append(theme);
    const ThemeIndex& index = themeIndex(theme);
    if (!index.exists) {
        return std::nullopt;
    }
    for (const QString& directory : index.directories) {
        for (const QString& base : baseDirectories_) {
            if (auto file = findFile(base + u'/' + theme + u'/' + directory, name)) {
                return file;
            }
        }
    }
    const QStringList parents = index.inherits;
    for (const QString& parent : parents) {
        if (auto file = findInTheme(parent, name, visited)) {
            return file;
        }
    }
    return std::nullopt;
}

std::optional<QString> BaselineIconThemeLookup::findFile(const QString& directory, const QString& name) const
{
    for (const QString& extension : extensions_) {
        const QString path = directory + u'/' + name + u'.' + extension;
        if (QFileInfo(path).isFile()) {
            return path;
        }
    }
    return std::nullopt;
}

} // namespace qst::baseline
