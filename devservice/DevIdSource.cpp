#include "devservice/DevIdSource.h"

#include <QByteArray>
#include <QDateTime>
#include <QRandomGenerator>

#include <cstdio>

namespace qst::dev {

DevIdSource::DevIdSource() : prefix_(static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch()))
{
}

std::string DevIdSource::next()
{
    char text[25];
    std::snprintf(
        text, sizeof text, "%08x%016llx", static_cast<unsigned>(prefix_), static_cast<unsigned long long>(++counter_));
    return text;
}

std::string DevIdSource::token()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes.toHex().toStdString();
}

} // namespace qst::dev
