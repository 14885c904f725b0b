#include "QSTToolKit/Extensions/RegularExpression.h"

namespace qst {

QString regularExpressionRawValue(RegularExpression expression)
{
    switch (expression) {
    case RegularExpression::loginPassword:
        return QStringLiteral(R"(^(?!.*\s)(?=.*[0-9])(?=.*[a-z])(?=.*[A-Z])(?=.*[^A-Za-z0-9]).{8,}$)");
    case RegularExpression::loginEmail:
        // The last label reads alnum, [alnum-]*, alnum: one way to match each text. Written as
        // a repeated group of [alnum-]* then alnum it backtracks exponentially on a long label
        // that fails at its end ("a@b.aaaa…!").
        return QStringLiteral(R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*@)"
                              R"((?:[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?\.)+[A-Za-z0-9][A-Za-z0-9-]*[A-Za-z0-9]$)");
    case RegularExpression::wifiPassword:
        return QStringLiteral(R"(^(?=.*[A-Z])(?=.*[a-z])(?=.*[0-9])[A-Za-z0-9#?!@$%^&*-]{8,50}$)");
    }
    return QString();
}

std::optional<RegularExpression> regularExpressionFromRawValue(QStringView rawValue)
{
    for (const RegularExpression expression : allRegularExpressions()) {
        if (rawValue == regularExpressionRawValue(expression)) {
            return expression;
        }
    }
    return std::nullopt;
}

const std::array<RegularExpression, 3>& allRegularExpressions()
{
    static constexpr std::array<RegularExpression, 3> all { RegularExpression::loginPassword,
        RegularExpression::loginEmail, RegularExpression::wifiPassword };
    return all;
}

} // namespace qst
