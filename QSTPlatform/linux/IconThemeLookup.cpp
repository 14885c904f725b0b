#include "QSTPlatform/linux/IconThemeLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSettings>
#include <QStandardPaths>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace qst {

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

QStringList IconThemeLookup::defaultBaseDirectories()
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

struct IconThemeLookup::IconIndex {
    // One file of a name: the folder it lies in and its extension (both as indexes), and whether
    // it is known to be a file (a regular one as listed, or a link found to lead to one).
    struct File {
        quint32 folder = 0;
        quint8 extension = 0;
        bool isFile = false;
        bool gone = false; // a link that leads to no file
    };

    QStringList folders;
    // The files of each name, by folder (best first), then extension (in the order of preference).
    QHash<QString, std::vector<File>> byName;

    std::optional<QString> find(const QString& name, const QStringList& extensions)
    {
        const auto found = byName.find(name);
        if (found == byName.end()) {
            return std::nullopt;
        }
        for (File& file : *found) {
            if (file.gone) {
                continue;
            }
            QString path = folders[qsizetype(file.folder)] + u'/' + name + u'.' + extensions[file.extension];
            if (!file.isFile) {
                // A link counts when it leads to a file; what it is not is forgotten.
                if (!QFileInfo(path).isFile()) {
                    file.gone = true;
                    continue;
                }
                file.isFile = true;
            }
            return path;
        }
        return std::nullopt;
    }
};

IconThemeLookup::IconThemeLookup(QString themeName, QStringList baseDirectories)
    : themeName_(std::move(themeName)), baseDirectories_(std::move(baseDirectories))
{
    const auto formats = QImageReader::supportedImageFormats();
    for (const char* extension : { "png", "svg", "xpm" }) {
        if (formats.contains(extension)) {
            extensions_.append(QLatin1String(extension));
        }
    }
}

IconThemeLookup::~IconThemeLookup() = default;

std::optional<QString> IconThemeLookup::find(const QString& icon) const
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
    if (!loose_) {
        loose_ = indexOf(baseDirectories_);
    }
    return loose_->find(name, extensions_);
}

IconThemeLookup::ThemeIndex& IconThemeLookup::themeIndex(const QString& theme) const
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

std::optional<QString> IconThemeLookup::findInTheme(
    const QString& theme, const QString& name, QStringList& visited) const
{
    if (visited.contains(theme)) {
        return std::nullopt;
    }
    visited.append(theme);
    ThemeIndex& index = themeIndex(theme);
    if (!index.exists) {
        return std::nullopt;
    }
    if (!index.icons) {
        // Each size folder in each base directory that has the theme, the best size first.
        QStringList roots;
        for (const QString& base : baseDirectories_) {
            const QString root = base + u'/' + theme;
            if (QFileInfo(root).isDir()) {
                roots.append(root);
            }
        }
        QStringList folders;
        for (const QString& directory : std::as_const(index.directories)) {
            for (const QString& root : std::as_const(roots)) {
                folders.append(root + u'/' + directory);
            }
        }
        index.icons = indexOf(folders);
    }
    if (auto file = index.icons->find(name, extensions_)) {
        return file;
    }
    const QStringList parents = index.inherits;
    for (const QString& parent : parents) {
        if (auto file = findInTheme(parent, name, visited)) {
            return file;
        }
    }
    return std::nullopt;
}

std::unique_ptr<IconThemeLookup::IconIndex> IconThemeLookup::indexOf(const QStringList& folders) const
{
    auto index = std::make_unique<IconIndex>();
    index->folders = folders;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        // A folder that is missing or cannot be read has no icons.
        DIR* directory = ::opendir(QFile::encodeName(folders[i]).constData());
        if (!directory) {
            continue;
        }
        while (const dirent* entry = ::readdir(directory)) {
            // Folders, devices and the like are no icons; a link, or a name whose kind the listing
            // did not tell, is looked at when it is asked for.
            if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) {
                continue;
            }
            const char* dot = std::strrchr(entry->d_name, '.');
            if (!dot || dot == entry->d_name) {
                continue;
            }
            const qsizetype extension = extensions_.indexOf(QLatin1StringView(dot + 1));
            if (extension < 0) {
                continue;
            }
            const QString name = QFile::decodeName(QByteArray(entry->d_name, dot - entry->d_name));
            index->byName[name].push_back({ quint32(i), quint8(extension), entry->d_type == DT_REG, false });
        }
        ::closedir(directory);
    }
    for (std::vector<IconIndex::File>& files : index->byName) {
        std::sort(files.begin(), files.end(), [](const IconIndex::File& a, const IconIndex::File& b) {
            return a.folder != b.folder ? a.folder < b.folder : a.extension < b.extension;
        });
    }
    return index;
}

} // namespace qst
