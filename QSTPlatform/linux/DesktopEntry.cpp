#include "QSTPlatform/linux/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace qst {

namespace {

// Desktop entries are a few kilobytes; anything far larger is not one, and is not read.
constexpr qint64 kMaximumFileSize = 256 * 1024;

QString unescaped(const QString& value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            result.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            result.append(u' ');
            break;
        case 'n':
            result.append(u'\n');
            break;
        case 't':
            result.append(u'\t');
            break;
        case 'r':
            result.append(u'\r');
            break;
        case '\\':
            result.append(u'\\');
            break;
        default: // not an escape of the format: kept as written
            result.append(c);
            result.append(next);
        }
    }
    return result;
}

// Splits an "Exec=" value into its arguments, honouring double quotes and backslashes in them.
QStringList splitExec(const QString& exec)
{
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    bool hasArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == u'"') {
                inQuotes = false;
            } else if (c == u'\\' && i + 1 < exec.size()) {
                current.append(exec.at(++i));
            } else {
                current.append(c);
            }
        } else if (c == u'"') {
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

} // namespace

bool DesktopEntry::isApplication() const
{
    return type == QLatin1String("Application") && !hidden && !name.isEmpty();
}

bool DesktopEntry::isListedApplication() const
{
    return isApplication() && !noDisplay;
}

std::optional<DesktopEntry> DesktopEntry::read(const QString& path, const QString& id)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumFileSize) {
        return std::nullopt;
    }
    const QByteArray contents = file.read(kMaximumFileSize + 1);
    if (contents.size() > kMaximumFileSize) {
        return std::nullopt;
    }
    return parse(contents, path, id);
}

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray& contents, const QString& path, const QString& id)
{
    // The format is UTF-8 throughout; a file in another encoding is not an entry.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(contents);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    QHash<QString, QString> values;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']')) {
                continue;
            }
            // Only the first "[Desktop Entry]" group counts; a repeated one is ignored.
            inMainGroup = !sawMainGroup && line == QLatin1String("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup) {
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed().toString();
        if (!values.contains(key)) {
            values.insert(key, line.mid(equals + 1).trimmed().toString());
        }
    }
    if (!sawMainGroup) {
        return std::nullopt;
    }

    DesktopEntry entry;
    entry.id = id;
    entry.path = path;
    entry.type = values.value(QStringLiteral("Type"));
    entry.name = unescaped(values.value(QStringLiteral("Name")));
    entry.icon = unescaped(values.value(QStringLiteral("Icon")));
    entry.startupWMClass = unescaped(values.value(QStringLiteral("StartupWMClass")));
    const QString tryExec = unescaped(values.value(QStringLiteral("TryExec")));
    entry.executable = tryExec.isEmpty() ? programOf(unescaped(values.value(QStringLiteral("Exec"))))
                                         : QFileInfo(tryExec).fileName();
    entry.hidden = values.value(QStringLiteral("Hidden")) == QLatin1String("true");
    entry.noDisplay = values.value(QStringLiteral("NoDisplay")) == QLatin1String("true");
    return entry;
}

QString DesktopEntry::fileId(const QString& applicationsDirectory, const QString& path)
{
    static const QString suffix = QStringLiteral(".desktop");
    const QString relative = QDir(applicationsDirectory).relativeFilePath(path);
    if (relative.isEmpty() || relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative)
        || !relative.endsWith(suffix) || relative.size() == suffix.size()) {
        return {};
    }
    QString id = relative.chopped(suffix.size());
    id.replace(u'/', u'-');
    return id;
}

QString DesktopEntry::programOf(const QString& exec)
{
    const QStringList arguments = splitExec(exec);
    qsizetype i = 0;
    if (i < arguments.size() && QFileInfo(arguments.at(i)).fileName() == QLatin1String("env")) {
        ++i;
        while (i < arguments.size() && (arguments.at(i).contains(u'=') || arguments.at(i).startsWith(u'-'))) {
            ++i;
        }
    }
    if (i >= arguments.size()) {
        return QString();
    }
    return QFileInfo(arguments.at(i)).fileName();
}

} // namespace qst
