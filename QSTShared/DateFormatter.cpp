#include "QSTShared/DateFormatter.h"

#include <QTimeZone>

namespace qst {

namespace {

// The value of `count` decimal digits at `text[at]`, or -1 when any of them is not a digit.
int digits(std::string_view text, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::optional<QDateTime> DateFormatter::date(std::string_view text) const
{
    // 2024-05-01T13:45:07.250Z
    static constexpr std::string_view shape = "0000-00-00T00:00:00.000Z";
    if (text.size() != shape.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] != '0' && text[i] != shape[i]) {
            return std::nullopt;
        }
    }
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    const int millisecond = digits(text, 20, 3);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || millisecond < 0) {
        return std::nullopt;
    }
    const QDate calendarDate(year, month, day);
    const QTime clockTime(hour, minute, second, millisecond);
    if (!calendarDate.isValid() || !clockTime.isValid()) {
        return std::nullopt;
    }
    QDateTime moment = zone_ == Zone::utc ? QDateTime(calendarDate, clockTime, QTimeZone::utc())
                                          : QDateTime(calendarDate, clockTime);
    if (!moment.isValid()) {
        return std::nullopt;
    }
    return moment;
}

std::string DateFormatter::string(const QDateTime& moment) const
{
    const QDateTime inZone = zone_ == Zone::utc ? moment.toUTC() : moment.toLocalTime();
    return inZone.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() + "Z";
}

} // namespace qst
