#include "QSTPlatform/linux/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qst {

namespace {

// The keys of the main group that are kept, in the order of kKeys.
enum Key { typeKey, nameKey, iconKey, startupWMClassKey, tryExecKey, execKey, hiddenKey, noDisplayKey, keyCount };
constexpr std::array<QLatin1StringView, keyCount> kKeys { QLatin1StringView("Type"), QLatin1StringView("Name"),
    QLatin1StringView("Icon"), QLatin1StringView("StartupWMClass"), QLatin1StringView("TryExec"),
    QLatin1StringView("Exec"), QLatin1StringView("Hidden"), QLatin1StringView("NoDisplay") };

QString unescaped(QStringView value)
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
    return applicationType && !hidden && !name.isEmpty();
}

bool DesktopEntry::isListedApplication() const
{
    return isApplication() && !noDisplay;
}

std::optional<DesktopEntry> DesktopEntry::read(const QString& path, const QString& id)
{
    // Without blocking: a pipe put where an entry was expected holds nothing up.
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) {
        return std::nullopt;
    }
    struct stat status { };
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kMaximumFileSize) {
        ::close(file);
        return std::nullopt;
    }
    // A buffer of the file's size and one byte more, which tells that it grew since; then it is
    // read on, up to the limit.
    QByteArray contents(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    bool failed = false;
    for (;;) {
        if (filled == contents.size()) {
            if (contents.size() > kMaximumFileSize) {
                failed = true;
                break;
            }
            contents.resize(std::min<qsizetype>(contents.size() * 2, kMaximumFileSize + 1));
        }
        const ssize_t count = ::read(file, contents.data() + filled, size_t(contents.size() - filled));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            failed = count < 0;
            break;
        }
        filled += count;
    }
    ::close(file);
    if (failed) {
        return std::nullopt;
    }
    contents.truncate(filled);
    return parse(contents, id);
}

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray& contents, const QString& id)
{
    // The format is UTF-8 throughout. A line that is not (a translation written in another
    // encoding, a stray byte) costs its key alone: each line is then decoded on its own, and the
    // lines that are not UTF-8 are marked.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(contents);
    std::vector<bool> unreadable;
    if (decoder.hasError()) {
        text.clear();
        for (const QByteArray& line : contents.split('\n')) {
            QStringDecoder lineDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            text += lineDecoder.decode(line);
            text += u'\n';
            unreadable.push_back(lineDecoder.hasError());
        }
    }
    // The first value of each kept key, as written in the text.
    std::array<std::optional<QStringView>, keyCount> values;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    std::size_t lineNumber = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        const bool readable = lineNumber >= unreadable.size() || !unreadable[lineNumber];
        ++lineNumber;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']')) {
                continue;
            }
            // Only the first "[Desktop Entry]" group counts; a repeated one is ignored.
            inMainGroup = !sawMainGroup && readable && line == QLatin1String("[Desktop Entry]");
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
        const QStringView key = line.left(equals).trimmed();
        for (int k = 0; k < keyCount; ++k) {
            if (!values[k] && key == kKeys[k]) {
                if (!readable && (k == nameKey || k == typeKey)) {
                    // Without a name or a type that can be read there is no entry: the id is left
                    // to a later folder.
                    return std::nullopt;
                }
                if (readable) {
                    values[k] = line.mid(equals + 1).trimmed();
                }
                break;
            }
        }
    }
    if (!sawMainGroup) {
        return std::nullopt;
    }

    const auto value = [&](Key key) { return values[key].value_or(QStringView()); };
    DesktopEntry entry;
    entry.id = id;
    entry.applicationType = value(typeKey) == QLatin1String("Application");
    entry.name = unescaped(value(nameKey));
    entry.icon = unescaped(value(iconKey));
    entry.startupWMClass = unescaped(value(startupWMClassKey));
    const QString tryExec = unescaped(value(tryExecKey));
    entry.executable = tryExec.isEmpty() ? programOf(unescaped(value(execKey))) : QFileInfo(tryExec).fileName();
    entry.hidden = value(hiddenKey) == QLatin1String("true");
    entry.noDisplay = value(noDisplayKey) == QLatin1String("true");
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
