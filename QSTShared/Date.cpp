#include "QSTShared/Date.h"

#include "QSTShared/QSTDateFormatters.h"

#include <QDate>
#include <QTimeZone>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace qst {

namespace {

using Nanoseconds = std::chrono::nanoseconds;
constexpr std::int64_t kNanosPerMilli = 1'000'000;

QDate localDate(const QDateTime& moment)
{
    return moment.toLocalTime().date();
}

// 1 Sunday .. 7 Saturday, from Qt's 1 Monday .. 7 Sunday.
int weekdayOf(const QDate& date)
{
    return date.dayOfWeek() % 7 + 1;
}

QString capitalised(const QString& text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar& c : result) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return result;
}

} // namespace

std::int64_t millisecondsSince1970(Clock::TimePoint moment)
{
    const std::int64_t nanos = std::chrono::duration_cast<Nanoseconds>(moment.time_since_epoch()).count();
    std::int64_t millis = nanos / kNanosPerMilli;
    const std::int64_t rest = nanos % kNanosPerMilli;
    if (rest >= kNanosPerMilli / 2) {
        ++millis;
    } else if (rest <= -kNanosPerMilli / 2) {
        --millis;
    }
    return millis;
}

Clock::TimePoint fromMilliseconds(std::int64_t milliseconds)
{
    using Duration = Clock::TimePoint::duration;
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(Duration::max()).count();
    if (milliseconds > limit) {
        return Clock::TimePoint::max();
    }
    if (milliseconds < -limit) {
        return Clock::TimePoint::min();
    }
    return Clock::TimePoint(std::chrono::duration_cast<Duration>(std::chrono::milliseconds(milliseconds)));
}

QDateTime toDateTime(Clock::TimePoint moment)
{
    const auto millis = std::chrono::floor<std::chrono::milliseconds>(moment.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::utc());
}

Clock::TimePoint toTimePoint(const QDateTime& moment)
{
    return fromMilliseconds(moment.toMSecsSinceEpoch());
}

std::string currentUTCString(const Clock& clock)
{
    const DateFormatter formatter(DateFormatter::Zone::utc);
    return formatter.string(toDateTime(clock.now()));
}

int firstWeekday()
{
    static const int first = QLocale().firstDayOfWeek() % 7 + 1;
    return first;
}

std::vector<QString> orderedShortWeekdaySymbols(int first, const QLocale& locale)
{
    std::vector<QString> symbols;
    symbols.reserve(7);
    for (int weekday = 1; weekday <= 7; ++weekday) {
        const int qtDay = weekday == 1 ? 7 : weekday - 1;
        symbols.push_back(capitalised(locale.dayName(qtDay, QLocale::ShortFormat)));
    }
    const int shift = ((first - 1) % 7 + 7) % 7;
    std::rotate(symbols.begin(), symbols.begin() + shift, symbols.end());
    return symbols;
}

std::vector<QString> orderedShortWeekdaySymbols()
{
    return orderedShortWeekdaySymbols(firstWeekday(), QLocale());
}

QDateTime startOfMonth(const QDateTime& moment)
{
    const QDate date = localDate(moment);
    return QDate(date.year(), date.month(), 1).startOfDay();
}

QDateTime endOfMonth(const QDateTime& moment)
{
    const QDate date = localDate(moment);
    return QDate(date.year(), date.month(), date.daysInMonth()).startOfDay();
}

int numberOfDaysInMonth(const QDateTime& moment)
{
    return localDate(moment).daysInMonth();
}

QDateTime calendarGridStart(const QDateTime& moment, int first)
{
    const QDate date = localDate(moment);
    const QDate firstOfMonth(date.year(), date.month(), 1);
    int lead = weekdayOf(firstOfMonth) - first;
    if (lead < 0) {
        lead += 7;
    }
    return firstOfMonth.addDays(-lead).startOfDay();
}

std::vector<QDateTime> calendarGridDays(const QDateTime& moment, int first)
{
    const QDate date = localDate(moment);
    const QDate firstOfMonth(date.year(), date.month(), 1);
    std::vector<QDateTime> days;
    for (QDate day = calendarGridStart(moment, first).date(); day < firstOfMonth; day = day.addDays(1)) {
        days.push_back(day.startOfDay());
    }
    for (int offset = 0; offset < date.daysInMonth(); ++offset) {
        days.push_back(firstOfMonth.addDays(offset).startOfDay());
    }
    return days;
}

int month(const QDateTime& moment)
{
    return localDate(moment).month();
}

int hour(const QDateTime& moment)
{
    return moment.toLocalTime().time().hour();
}

int minute(const QDateTime& moment)
{
    return moment.toLocalTime().time().minute();
}

QDateTime startOfDay(const QDateTime& moment)
{
    return localDate(moment).startOfDay();
}

bool isSameDay(const QDateTime& a, const QDateTime& b)
{
    return localDate(a) == localDate(b);
}

QString isoDateString(const QDateTime& moment)
{
    return localDate(moment).toString(QStringLiteral("yyyy-MM-dd"));
}

QString isoDateTimeString(const QDateTime& moment)
{
    const QDateTime local = moment.toLocalTime();
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    const int offset = local.offsetFromUtc();
    if (offset == 0) {
        return text + QLatin1Char('Z');
    }
    const int minutes = std::abs(offset) / 60;
    text += offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
    text += QStringLiteral("%1:%2")
                .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return text;
}

} // namespace qst
