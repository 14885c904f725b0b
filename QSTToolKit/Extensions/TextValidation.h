#pragma once

#include "QSTToolKit/Extensions/RegularExpression.h"

#include <QString>

namespace qst {

// True when the whole of `text` matches the pattern (a pattern that matches only a part, or that
// cannot be compiled, gives false). Patterns are read with Unicode classes (\s, \d), and `$`
// does not reach past a trailing line break, so "a\n" is not a whole match of "^a$".
bool matches(const QString& text, RegularExpression expression);
bool matches(const QString& text, const QString& pattern);

// The longest text that isValidEmail() reads: a local part of 63 characters, "@" and a domain of
// 255, with room to spare. Longer input is refused before any pattern runs.
inline constexpr qsizetype kMaximumEmailLength = 320;

// An acceptable login e-mail address: at most kMaximumEmailLength characters, a whole match of
// loginEmail, a local part of at most 63 characters and a domain of at most 255.
bool isValidEmail(const QString& text);

// A whole match of loginPassword.
bool isValidPassword(const QString& text);

// A web address with an optional http or https scheme, dot-separated host labels, a top-level
// part of two or more letters, an optional port and an optional path.
bool isValidURL(const QString& text);

} // namespace qst
