#pragma once

#include "QSTShared/DateFormatter.h"

namespace qst {

// The two shared formatters of the service's date-time text, built once and never changed.
struct QSTDateFormatters {
    static const DateFormatter& utc();
    static const DateFormatter& local();
};

} // namespace qst
