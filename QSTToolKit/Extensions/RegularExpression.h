#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace qst {

// The validation patterns of text input. The raw value of each case is its pattern text.
enum class RegularExpression {
    // At least 8 characters, no whitespace, and at least one digit, one lower-case and one
    // upper-case ASCII letter and one character that is neither.
    loginPassword,
    // A login e-mail address: dot-separated runs of the allowed local characters, "@", domain
    // labels each followed by a dot, and a last label of at least two letters, digits or hyphens
    // that neither begins nor ends with a hyphen. The last label is matched in linear time.
    loginEmail,
    // 8 to 50 ASCII letters, digits or # ? ! @ $ % ^ & * -, with both cases and a digit.
    wifiPassword,
};

// The pattern text of a case.
QString regularExpressionRawValue(RegularExpression expression);

// The case whose pattern equals `rawValue` exactly; none for any other text.
std::optional<RegularExpression> regularExpressionFromRawValue(QStringView rawValue);

// Every case, in declaration order.
const std::array<RegularExpression, 3>& allRegularExpressions();

} // namespace qst
