#pragma once

#include <QDateTime>

#include <optional>
#include <string>
#include <string_view>

namespace qst {

// The service's date-time text "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'" (the final Z is a literal letter),
// read and written in one time zone: UTC, or the current local zone.
class DateFormatter {
public:
    enum class Zone { utc, local };

    explicit DateFormatter(Zone zone) : zone_(zone) { }

    // The moment a text names, or no value unless the text has exactly this shape (four-digit
    // year, two-digit fields, three fraction digits, the letter Z) and names a real date and time.
    std::optional<QDateTime> date(std::string_view text) const;

    // The text of a moment in this formatter's zone.
    std::string string(const QDateTime& moment) const;

    Zone zone() const noexcept { return zone_; }

private:
    Zone zone_;
};

} // namespace qst
