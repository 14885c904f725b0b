#include "QSTToolKit/Extensions/TextValidation.h"
#include "QSTToolKit/Extensions/RegularExpression.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

using Check = bool (*)(const QString&);

bool isValidWifiPassword(const QString& text)
{
    return matches(text, RegularExpression::wifiPassword);
}

struct TextCase {
    const char* why;
    Check check;
    QString text;
    bool valid;
};

void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.why << " (" << c.text.left(80).toStdString() << (c.text.size() > 80 ? "…" : "") << ")";
}

QString repeated(char c, qsizetype count)
{
    return QString(count, QLatin1Char(c));
}

// A domain of `length` characters: one long label and ".com".
QString domainOfLength(qsizetype length)
{
    return repeated('d', length - 4) + QStringLiteral(".com");
}

class Validation : public ::testing::TestWithParam<TextCase> { };

TEST_P(Validation, AcceptsExactlyWhatTheRuleAllows)
{
    EXPECT_EQ(GetParam().check(GetParam().text), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Email, Validation,
    ::testing::Values(TextCase { "plain", isValidEmail, QStringLiteral("name@example.com"), true },
        TextCase {
            "every allowed local character", isValidEmail, QStringLiteral("a!#$%&'*+/=?^_`{|}~-z.b@example.co"), true },
        TextCase { "last label of two characters", isValidEmail, QStringLiteral("a@b.co"), true },
        TextCase { "hyphen inside the last label", isValidEmail, QStringLiteral("a@b.c-o"), true },
        TextCase { "last label of one character", isValidEmail, QStringLiteral("a@b.c"), false },
        TextCase { "no dot after the @", isValidEmail, QStringLiteral("a@localhost"), false },
        TextCase { "last label ends with a hyphen", isValidEmail, QStringLiteral("a@b.co-"), false },
        TextCase { "label begins with a hyphen", isValidEmail, QStringLiteral("a@-b.com"), false },
        TextCase { "local part begins with a dot", isValidEmail, QStringLiteral(".a@b.com"), false },
        TextCase { "two dots in a row", isValidEmail, QStringLiteral("a..b@b.com"), false },
        TextCase { "two @", isValidEmail, QStringLiteral("a@b@c.com"), false },
        TextCase { "blank inside", isValidEmail, QStringLiteral("a b@c.com"), false },
        TextCase { "trailing line break", isValidEmail, QStringLiteral("a@b.com\n"), false },
        TextCase { "non-ASCII letter", isValidEmail, QStringLiteral("jos\u00e9@b.com"), false },
        TextCase { "empty", isValidEmail, QString(), false },
        TextCase { "local part of 63", isValidEmail, repeated('l', 63) + QStringLiteral("@b.com"), true },
        TextCase { "local part of 64", isValidEmail, repeated('l', 64) + QStringLiteral("@b.com"), false },
        TextCase { "domain of 255", isValidEmail, QStringLiteral("a@") + domainOfLength(255), true },
        TextCase { "domain of 256", isValidEmail, QStringLiteral("a@") + domainOfLength(256), false },
        TextCase {
            "hostile, short", isValidEmail, QStringLiteral("a@b.") + repeated('a', 40) + QLatin1Char('!'), false },
        TextCase {
            "hostile, long", isValidEmail, QStringLiteral("a@b.") + repeated('a', 10000) + QLatin1Char('!'), false }));

// A label that runs long and fails only at its last character once made the pattern backtrack
// exponentially (the window froze on a typed address of a few dozen characters). Refusing one of
// 10,000 characters, and matching the longest address the check reads, takes microseconds now.
TEST(EmailValidation, HostileAddressesAreRefusedAtOnce)
{
    // Returning at all is the check (a timing bound would fail on a loaded machine): these ran for
    // longer than the age of the universe with the old form of the last label, so a regression
    // ends at the test's time-out.
    const QString hostile = QStringLiteral("a@b.") + repeated('a', 10000) + QLatin1Char('!');
    EXPECT_FALSE(isValidEmail(hostile));

    // Within the length limit the pattern itself must be linear.
    for (const QString& text : { QStringLiteral("a@b.") + repeated('a', 300) + QLatin1Char('!'),
             QStringLiteral("a@b.") + QString(QStringLiteral("a-")).repeated(150) + QLatin1Char('!'),
             repeated('a', 300) + QStringLiteral("@b.c!") }) {
        EXPECT_FALSE(isValidEmail(text));
        EXPECT_FALSE(matches(text, RegularExpression::loginEmail));
    }
}

INSTANTIATE_TEST_SUITE_P(Password, Validation,
    ::testing::Values(TextCase { "all four kinds", isValidPassword, QStringLiteral("Secret1!"), true },
        TextCase { "symbol outside ASCII", isValidPassword, QStringLiteral("Secret1\u00e9"), true },
        TextCase { "no symbol", isValidPassword, QStringLiteral("Secret12"), false },
        TextCase { "blank inside", isValidPassword, QStringLiteral("Secret 1!"), false },
        TextCase { "no-break space", isValidPassword, QStringLiteral("Secret\u00a01!"), false },
        TextCase { "seven characters", isValidPassword, QStringLiteral("Secr1t!"), false },
        TextCase { "no upper case", isValidPassword, QStringLiteral("secret1!"), false },
        TextCase { "no digit", isValidPassword, QStringLiteral("Secret!!"), false }));

INSTANTIATE_TEST_SUITE_P(WifiPassword, Validation,
    ::testing::Values(TextCase { "eight letters and digits", isValidWifiPassword, QStringLiteral("Abcdefg1"), true },
        TextCase { "allowed symbols", isValidWifiPassword, QStringLiteral("Ab1#?!@$%^&*-"), true },
        TextCase { "fifty", isValidWifiPassword, QStringLiteral("Ab1") + repeated('x', 47), true },
        TextCase { "fifty-one", isValidWifiPassword, QStringLiteral("Ab1") + repeated('x', 48), false },
        TextCase { "underscore", isValidWifiPassword, QStringLiteral("Abcdef_1"), false },
        TextCase { "no digit", isValidWifiPassword, QStringLiteral("Abcdefgh"), false }));

INSTANTIATE_TEST_SUITE_P(Url, Validation,
    ::testing::Values(TextCase { "bare host", isValidURL, QStringLiteral("example.com"), true },
        TextCase { "http", isValidURL, QStringLiteral("http://example.com"), true },
        TextCase { "https, port and path", isValidURL, QStringLiteral("https://sub.example.org:8443/a/b?c=d"), true },
        TextCase { "host without a dot", isValidURL, QStringLiteral("localhost"), false },
        TextCase { "top-level part of one letter", isValidURL, QStringLiteral("example.c"), false },
        TextCase { "other scheme", isValidURL, QStringLiteral("ftp://example.com"), false },
        TextCase { "digits as top-level part", isValidURL, QStringLiteral("10.0.0.1"), false },
        TextCase { "text around", isValidURL, QStringLiteral("see example.com now"), false }));

TEST(RegularExpression, RawValuesNameTheirCasesExactly)
{
    for (const RegularExpression expression : allRegularExpressions()) {
        EXPECT_EQ(regularExpressionFromRawValue(regularExpressionRawValue(expression)), expression);
    }
    EXPECT_EQ(regularExpressionRawValue(RegularExpression::loginPassword).size(), 66);
    EXPECT_EQ(regularExpressionRawValue(RegularExpression::wifiPassword).size(), 62);
    EXPECT_FALSE(
        regularExpressionFromRawValue(regularExpressionRawValue(RegularExpression::loginPassword) + QLatin1Char(' ')));
    EXPECT_FALSE(regularExpressionFromRawValue(QStringLiteral("^.*$")));
}

TEST(RegularExpression, MatchesWithAPatternTextNeedsTheWholeText)
{
    EXPECT_TRUE(matches(QStringLiteral("abc"), QStringLiteral("[a-c]+")));
    EXPECT_FALSE(matches(QStringLiteral("abcd"), QStringLiteral("[a-c]+")));
    EXPECT_FALSE(matches(QStringLiteral("abc"), QStringLiteral("[a-c")));
}

} // namespace
} // namespace qst
