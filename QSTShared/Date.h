#pragma once

// Operations on moments: whole milliseconds since 1970 and back, and calendar operations on the
// user's current calendar, time zone and locale.
//
// A moment is a Clock::TimePoint where sub-millisecond precision matters (timestamps sent to the
// service), and a QDateTime for calendar work. Calendar operations work in the current local time
// zone whatever zone the QDateTime given carries.

#include "QSTShared/Clock.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace qst {

// The moment as whole milliseconds since 1970-01-01 00:00:00 UTC, halves rounded away from zero:
// 0.0005 s gives 1, -0.0005 s gives -1; a whole number of milliseconds stays exact.
std::int64_t millisecondsSince1970(Clock::TimePoint moment);

// The moment `milliseconds` after 1970-01-01 00:00:00 UTC; beyond the range of a TimePoint
// (about the years 1678 to 2262) the nearest end of that range.
Clock::TimePoint fromMilliseconds(std::int64_t milliseconds);

// Between the two kinds of moment; a QDateTime keeps whole milliseconds (earlier ones dropped).
QDateTime toDateTime(Clock::TimePoint moment);
Clock::TimePoint toTimePoint(const QDateTime& moment);

// The current moment in the service's UTC text, e.g. "2024-05-01T13:45:07.250Z".
std::string currentUTCString(const Clock& clock = Clock::system());

// The calendar's first weekday, 1 for Sunday to 7 for Saturday; read once and then kept.
int firstWeekday();

// The short weekday names, starting with `first` (1 is Sunday), each word capitalised.
std::vector<QString> orderedShortWeekdaySymbols(int first, const QLocale& locale);
std::vector<QString> orderedShortWeekdaySymbols();

// The first moment of the month of `moment`.
QDateTime startOfMonth(const QDateTime& moment);
// The first moment of the last day of the month of `moment`.
QDateTime endOfMonth(const QDateTime& moment);
int numberOfDaysInMonth(const QDateTime& moment);
// The first moment of the first day of the week (beginning on `first`) that holds the first of
// the month.
QDateTime calendarGridStart(const QDateTime& moment, int first = firstWeekday());
// The days of the month grid: the days of the first week before the first of the month, then
// each day of the month, as their first moments.
std::vector<QDateTime> calendarGridDays(const QDateTime& moment, int first = firstWeekday());

int month(const QDateTime& moment);
int hour(const QDateTime& moment);
int minute(const QDateTime& moment);
QDateTime startOfDay(const QDateTime& moment);
bool isSameDay(const QDateTime& a, const QDateTime& b);

// "2024-05-01" in the current zone.
QString isoDateString(const QDateTime& moment);
// "2024-05-01T19:15:07+05:30" in the current zone ("Z" for a zero offset).
QString isoDateTimeString(const QDateTime& moment);

} // namespace qst
