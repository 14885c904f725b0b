#include "QSTToolKit/Extensions/TextValidation.h"

#include <QRegularExpression>

namespace qst {

namespace {

const QString urlPattern = QStringLiteral(R"(^(https?:\/\/)?([a-zA-Z0-9-]+\.)+[a-zA-Z]{2,}(:\d+)?(\/.*)?$)");

constexpr auto options = QRegularExpression::UseUnicodePropertiesOption;

// A whole-text form of `pattern`: it must match from the first character to the last.
QRegularExpression wholeText(const QString& pattern)
{
    QRegularExpression expression(QRegularExpression::anchoredPattern(pattern), options);
    expression.optimize();
    return expression;
}

const QRegularExpression& compiled(RegularExpression expression)
{
    static const QRegularExpression loginPassword
        = wholeText(regularExpressionRawValue(RegularExpression::loginPassword));
    static const QRegularExpression loginEmail = wholeText(regularExpressionRawValue(RegularExpression::loginEmail));
    static const QRegularExpression wifiPassword
        = wholeText(regularExpressionRawValue(RegularExpression::wifiPassword));
    switch (expression) {
    case RegularExpression::loginPassword:
        return loginPassword;
    case RegularExpression::loginEmail:
        return loginEmail;
    case RegularExpression::wifiPassword:
        return wifiPassword;
    }
    return loginPassword;
}

} // namespace

bool matches(const QString& text, RegularExpression expression)
{
    return compiled(expression).match(text).hasMatch();
}

bool matches(const QString& text, const QString& pattern)
{
    const QRegularExpression expression = wholeText(pattern);
    return expression.isValid() && expression.match(text).hasMatch();
}

bool isValidEmail(const QString& text)
{
    if (text.size() > kMaximumEmailLength || !matches(text, RegularExpression::loginEmail)) {
        return false;
    }
    const QStringList parts = text.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    return parts.size() == 2 && parts[0].size() < 64 && parts[1].size() < 256;
}

bool isValidPassword(const QString& text)
{
    return matches(text, RegularExpression::loginPassword);
}

bool isValidURL(const QString& text)
{
    static const QRegularExpression url(urlPattern, options);
    return url.match(text).hasMatch();
}

} // namespace qst
