#include "QSTNetwork/ConsolePrinter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qst {
namespace {

TEST(ConsolePrinter, RequestHeadersArePrintedWithTheAuthorizationMasked)
{
    std::ostringstream out;
    QNetworkRequest request(QUrl("https://api.example.test/partner-alert"));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Authorization", "Bearer s3cr3t-t0ken");
    request.setRawHeader("device-id", "device-1");
    ConsolePrinter(out).request(request, QByteArray(R"({"a":1})"));
    EXPECT_EQ(out.str(),
        "Request is:\nhttps://api.example.test/partner-alert\n"
        "[Content-Type: application/json, Authorization: <redacted>, device-id: <redacted>]\n"
        "{\"a\":1}\n");
}

TEST(ConsolePrinter, JsonIsPrettyPrintedSortedAndWithoutSecrets)
{
    std::ostringstream out;
    ConsolePrinter printer(out, { "opaque-token" });
    EXPECT_TRUE(printer.json(QByteArray(R"({"b":{"accessToken":"abc123"},"a":"sent opaque-token","c":[true]})")));
    EXPECT_EQ(out.str(),
        "{\n  \"a\": \"sent <redacted>\",\n  \"b\": {\n    \"accessToken\": \"<redacted>\"\n  },\n"
        "  \"c\": [\n    true\n  ]\n}\n");

    std::ostringstream nothing;
    ConsolePrinter quiet(nothing);
    for (const char* bytes : { "", "not json", "42", "\"text\"", "{\"a\":" }) {
        EXPECT_FALSE(quiet.json(QByteArray(bytes))) << bytes;
    }
    EXPECT_FALSE(quiet.json(QByteArray("{\"a\":\"\xff\"}")));
    // An answer nested far too deep is not printed (and does not bring the process down).
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    EXPECT_FALSE(quiet.json(QByteArray::fromStdString(deep)));
    EXPECT_EQ(nothing.str(), "");
}

} // namespace
} // namespace qst
