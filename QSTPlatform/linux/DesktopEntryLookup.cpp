#include "QSTPlatform/linux/DesktopEntryLookup.h"

#include "QSTShared/Log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace qst {

namespace {

// Desktop files are small; a bigger file is not one and is skipped.
constexpr qint64 kMaxFileSize = 256 * 1024;

QString unescape(const QString& value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            result.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            result.append(QLatin1Char(' '));
            break;
        case 'n':
            result.append(QLatin1Char('\n'));
            break;
        case 't':
            result.append(QLatin1Char('\t'));
            break;
        case 'r':
            result.append(QLatin1Char('\r'));
            break;
        default:
            result.append(next);
            break;
        }
    }
    return result;
}

// The keys to try for a localised value, best first: lang_COUNTRY@MODIFIER, lang_COUNTRY,
// lang@MODIFIER, lang, then the plain key.
QStringList localisedKeys(const QString& key, const QString& locale)
{
    QString lang = locale;
    QString modifier;
    const qsizetype at = lang.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        modifier = lang.mid(at + 1);
        lang.truncate(at);
    }
    const qsizetype dot = lang.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        lang.truncate(dot);
    }
    QString country;
    const qsizetype underscore = lang.indexOf(QLatin1Char('_'));
    if (underscore >= 0) {
        country = lang.mid(underscore + 1);
        lang.truncate(underscore);
    }
    QStringList keys;
    const auto add = [&](const QString& suffix) { keys.append(key + QLatin1Char('[') + suffix + QLatin1Char(']')); };
    if (!lang.isEmpty()) {
        if (!country.isEmpty() && !modifier.isEmpty()) {
            add(lang + QLatin1Char('_') + country + QLatin1Char('@') + modifier);
        }
        if (!country.isEmpty()) {
            add(lang + QLatin1Char('_') + country);
        }
        if (!modifier.isEmpty()) {
            add(lang + QLatin1Char('@') + modifier);
        }
        add(lang);
    }
    keys.append(key);
    return keys;
}

// Splits an "Exec=" value into its arguments, honouring double quotes and backslashes.
QStringList splitExec(const QString& exec)
{
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    bool hasArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current.append(exec.at(++i));
            } else {
                current.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            hasArgument = true;
        } else if (c.isSpace()) {
            if (hasArgument) {
                arguments.append(current);
                current.clear();
                hasArgument = false;
            }
        } else {
            current.append(c);
            hasArgument = true;
        }
    }
    if (hasArgument) {
        arguments.append(current);
    }
    return arguments;
}

bool isTrue(const QString& value)
{
    return value.trimmed() == QLatin1String("true");
}

} // namespace

QStringList DesktopEntryLookup::standardApplicationFolders()
{
    QStringList bases;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome)) {
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    }
    bases.append(dataHome);
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) {
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    }
    for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir)) {
            bases.append(dir);
        }
    }
    QStringList folders;
    for (const QString& base : bases) {
        const QString folder = QDir::cleanPath(base + QStringLiteral("/applications"));
        if (!folders.contains(folder)) {
            folders.append(folder);
        }
    }
    return folders;
}

QString DesktopEntryLookup::messagesLocale()
{
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) {
            return value == QLatin1String("C") || value == QLatin1String("POSIX") ? QString() : value;
        }
    }
    return QString();
}

DesktopEntryLookup::DesktopEntryLookup(QStringList folders, QString locale, bool watch)
    : folders_(std::move(folders)), locale_(std::move(locale))
{
    if (watch) {
        watcher_ = std::make_unique<QFileSystemWatcher>();
        QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, [this] { stale_ = true; });
    }
}

DesktopEntryLookup::~DesktopEntryLookup() = default;

std::optional<DesktopEntryLookup::Entry> DesktopEntryLookup::entry(const QString& id)
{
    ensureLoaded();
    const auto found = byId_.constFind(id);
    if (found == byId_.constEnd()) {
        return std::nullopt;
    }
    return entries_[*found];
}

std::optional<DesktopEntryLookup::Entry> DesktopEntryLookup::match(
    const QString& wmInstance, const QString& wmClass, const QString& executable)
{
    ensureLoaded();
    const auto first = [&](auto&& accepts) -> std::optional<Entry> {
        const auto found = std::find_if(entries_.begin(), entries_.end(), accepts);
        if (found == entries_.end()) {
            return std::nullopt;
        }
        return *found;
    };
    for (const QString& name : { wmClass, wmInstance }) {
        if (name.isEmpty()) {
            continue;
        }
        if (auto found = first([&](const Entry& entry) { return entry.startupWMClass == name; })) {
            return found;
        }
    }
    for (const QString& name : { wmClass, wmInstance }) {
        if (name.isEmpty()) {
            continue;
        }
        if (auto found = first([&](const Entry& entry) {
                return !entry.startupWMClass.isEmpty() && entry.startupWMClass.compare(name, Qt::CaseInsensitive) == 0;
            })) {
            return found;
        }
        if (auto found = first([&](const Entry& entry) { return entry.id.compare(name, Qt::CaseInsensitive) == 0; })) {
            return found;
        }
    }
    if (!executable.isEmpty()) {
        return first([&](const Entry& entry) { return entry.executable == executable; });
    }
    return std::nullopt;
}

quint64 DesktopEntryLookup::generation()
{
    ensureLoaded();
    return generation_;
}

void DesktopEntryLookup::ensureLoaded()
{
    if (stale_) {
        load();
    }
}

void DesktopEntryLookup::load()
{
    stale_ = false;
    ++generation_;
    entries_.clear();
    byId_.clear();
    QStringList watched;
    QSet<QString> seen;
    for (const QString& folder : folders_) {
        const QDir root(folder);
        if (!root.exists()) {
            continue;
        }
        watched.append(folder);
        std::vector<Entry> found;
        // Symbolic links to files are followed; the walk does not follow linked folders.
        QDirIterator it(folder, { QStringLiteral("*.desktop") }, QDir::Files | QDir::Readable | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString relative = root.relativeFilePath(path);
            relative.chop(int(qstrlen(".desktop")));
            const QString id = relative.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id)) {
                continue;
            }
            seen.insert(id);
            const QString folderOfFile = QFileInfo(path).absolutePath();
            if (!watched.contains(folderOfFile)) {
                watched.append(folderOfFile);
            }
            QFile file(path);
            if (file.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly)) {
                continue;
            }
            if (auto entry = parse(file.read(kMaxFileSize), id, locale_)) {
                found.push_back(std::move(*entry));
            }
        }
        std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
        for (Entry& entry : found) {
            byId_.insert(entry.id, entries_.size());
            entries_.push_back(std::move(entry));
        }
    }
    if (watcher_) {
        const QStringList old = watcher_->directories();
        if (!old.isEmpty()) {
            watcher_->removePaths(old);
        }
        if (!watched.isEmpty()) {
            watcher_->addPaths(watched);
        }
    }
    QST_LOG_DEBUG("Desktop entries read: {} applications", entries_.size());
}

std::optional<DesktopEntryLookup::Entry> DesktopEntryLookup::parse(
    const QByteArray& text, const QString& id, const QString& locale)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(text);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    QHash<QString, QString> values;
    bool inMainGroup = false;
    for (QStringView line : QStringView(decoded).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            if (inMainGroup) {
                break;
            }
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup) {
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed().toString();
        if (!values.contains(key)) {
            values.insert(key, line.mid(equals + 1).trimmed().toString());
        }
    }
    if (values.value(QStringLiteral("Type")) != QLatin1String("Application")
        || isTrue(values.value(QStringLiteral("Hidden")))) {
        return std::nullopt;
    }
    Entry entry;
    entry.id = id;
    for (const QString& key : localisedKeys(QStringLiteral("Name"), locale)) {
        const auto found = values.constFind(key);
        if (found != values.constEnd() && !found->isEmpty()) {
            entry.name = unescape(*found);
            break;
        }
    }
    if (entry.name.isEmpty()) {
        return std::nullopt;
    }
    entry.startupWMClass = unescape(values.value(QStringLiteral("StartupWMClass")));
    const QString tryExec = unescape(values.value(QStringLiteral("TryExec")));
    entry.executable
        = tryExec.isEmpty() ? programOf(unescape(values.value(QStringLiteral("Exec")))) : QFileInfo(tryExec).fileName();
    return entry;
}

QString DesktopEntryLookup::programOf(const QString& exec)
{
    const QStringList arguments = splitExec(exec);
    qsizetype i = 0;
    if (i < arguments.size() && QFileInfo(arguments.at(i)).fileName() == QLatin1String("env")) {
        ++i;
        while (i < arguments.size()
            && (arguments.at(i).contains(QLatin1Char('=')) || arguments.at(i).startsWith(QLatin1Char('-')))) {
            ++i;
        }
    }
    if (i >= arguments.size()) {
        return QString();
    }
    return QFileInfo(arguments.at(i)).fileName();
}

} // namespace qst
