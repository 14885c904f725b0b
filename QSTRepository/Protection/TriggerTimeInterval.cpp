#include "QSTRepository/Protection/TriggerTimeInterval.h"

#include "QSTShared/QSTDateFormatters.h"

#include <QString>

#include <array>
#include <utility>

namespace qst {

namespace {

// "2024-05-01T09:30:00.000", the part before the zone designator.
constexpr std::size_t localPartLength = 23;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The moment a window time names: the service's date-time text, or the same text with an offset
// in place of the Z ("2024-05-01T09:30:00.000+02:00").
std::optional<QDateTime> parseTime(std::string_view text)
{
    if (text.size() == localPartLength + 1) {
        return QSTDateFormatters::utc().date(text);
    }
    if (text.size() != localPartLength + 6) {
        return std::nullopt;
    }
    const std::string_view zone = text.substr(localPartLength);
    if ((zone[0] != '+' && zone[0] != '-') || !isDigit(zone[1]) || !isDigit(zone[2]) || zone[3] != ':'
        || !isDigit(zone[4]) || !isDigit(zone[5])) {
        return std::nullopt;
    }
    const int hours = (zone[1] - '0') * 10 + (zone[2] - '0');
    const int minutes = (zone[4] - '0') * 10 + (zone[5] - '0');
    if (hours > 23 || minutes > 59) {
        return std::nullopt;
    }
    std::string utcText(text.substr(0, localPartLength));
    utcText += 'Z';
    const auto clockTime = QSTDateFormatters::utc().date(utcText);
    if (!clockTime) {
        return std::nullopt;
    }
    const qint64 offsetSeconds = (zone[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    return clockTime->addSecs(-offsetSeconds);
}

} // namespace

std::optional<int> TriggerTimeInterval::weekdayNumber(std::string_view dayName)
{
    static constexpr std::array<std::pair<std::string_view, int>, 7> names { {
        { "sunday", 1 },
        { "monday", 2 },
        { "tuesday", 3 },
        { "wednesday", 4 },
        { "thursday", 5 },
        { "friday", 6 },
        { "saturday", 7 },
    } };
    const std::string lowered
        = QString::fromUtf8(dayName.data(), static_cast<qsizetype>(dayName.size())).toLower().toStdString();
    for (const auto& [name, number] : names) {
        if (lowered == name) {
            return number;
        }
    }
    return std::nullopt;
}

std::optional<QDateTime> TriggerTimeInterval::startDate() const
{
    return parseTime(startingAtTime);
}

std::optional<QDateTime> TriggerTimeInterval::endDate() const
{
    return parseTime(untilTime);
}

void from_json(const Json& json, TriggerTimeInterval& value)
{
    value.days = required<std::vector<std::string>>(json, "days");
    value.startingAtTime = required<std::string>(json, "startingAtTime");
    value.untilTime = required<std::string>(json, "untilTime");
}

void to_json(Json& json, const TriggerTimeInterval& value)
{
    json = JsonWriter()
               .put("days", value.days)
               .put("startingAtTime", value.startingAtTime)
               .put("untilTime", value.untilTime)
               .take();
}

} // namespace qst
