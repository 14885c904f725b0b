#include "QSTShared/Log.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

namespace qst {
namespace {

TEST(Log, RecordsCarryFormattedValuesAndTheirSource)
{
    std::ostringstream out;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    sink->set_pattern("%l|%s|%!|%#|%v");
    appLog().sinks().push_back(sink);
    QST_LOG_WARNING("value {} and {}", 42, QStringLiteral("text ü"));
    appLog().flush();
    appLog().sinks().pop_back();

    const std::string line = out.str();
    EXPECT_NE(line.find("warning|LogTest.cpp|"), std::string::npos) << line;
    EXPECT_NE(line.find("value 42 and text ü"), std::string::npos) << line;
}

} // namespace
} // namespace qst
