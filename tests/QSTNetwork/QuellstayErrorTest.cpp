#include "QSTNetwork/QuellstayError.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

TEST(QuellstayError, RoundTripsWithAbsentFieldsLeftOut)
{
    const auto bare = decodeJson<QuellstayError>(
        QByteArray(R"({"timestamp":"t","code":null,"method":"GET","statusCode":null,"extra":[1]})"));
    EXPECT_FALSE(bare.code || bare.message || bare.path || bare.statusCode);
    EXPECT_EQ(dumpJson(encodeJson(bare)), QByteArray(R"({"method":"GET","timestamp":"t"})"));

    // Keys come back in field order, whatever order they arrived in.
    const auto full = decodeJson<QuellstayError>(QByteArray(
        R"({"statusCode":401,"timestamp":"t","method":"POST","path":"/p","message":"Expired","code":"E1"})"));
    EXPECT_EQ(dumpJson(encodeJson(full)),
        QByteArray(
            R"({"code":"E1","message":"Expired","path":"/p","method":"POST","statusCode":401,"timestamp":"t"})"));
}

} // namespace
} // namespace qst
