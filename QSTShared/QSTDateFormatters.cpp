#include "QSTShared/QSTDateFormatters.h"

namespace qst {

const DateFormatter& QSTDateFormatters::utc()
{
    static const DateFormatter formatter(DateFormatter::Zone::utc);
    return formatter;
}

const DateFormatter& QSTDateFormatters::local()
{
    static const DateFormatter formatter(DateFormatter::Zone::local);
    return formatter;
}

} // namespace qst
