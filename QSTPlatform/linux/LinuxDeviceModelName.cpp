#include "QSTPlatform/linux/LinuxDeviceModelName.h"

#include <QFile>
#include <QStringDecoder>

namespace qst {

namespace {

// Model names are short; this bounds what is read from a file that is not what it should be.
constexpr qint64 kMaxBytes = 4096;

} // namespace

LinuxDeviceModelName::LinuxDeviceModelName(std::vector<QString> paths) : paths_(std::move(paths))
{
}

std::optional<std::string> LinuxDeviceModelName::nameFromBytes(const QByteArray& bytes)
{
    QByteArray text = bytes;
    const auto nul = text.indexOf('\0');
    if (nul >= 0) {
        text.truncate(nul);
    }
    // The kernel ends DMI texts with a line end.
    const auto lineEnd = text.indexOf('\n');
    if (lineEnd >= 0) {
        text.truncate(lineEnd);
    }
    text = text.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(text);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return decoded.toStdString();
}

std::string LinuxDeviceModelName::modelName() const
{
    std::call_once(once_, [this] {
        name_ = std::string(kUnknown);
        for (const QString& path : paths_) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            if (auto name = nameFromBytes(file.read(kMaxBytes))) {
                name_ = std::move(*name);
                return;
            }
        }
    });
    return name_;
}

} // namespace qst
