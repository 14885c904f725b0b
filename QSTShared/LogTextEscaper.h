#pragma once

#include <string>
#include <string_view>

namespace qst {

// Makes a log message safe to write as one line of text: bytes that are not valid UTF-8 become
// "\xNN", control characters become "\n", "\r", "\t" or "\xNN" (C1 controls "\u{NN}"), so that
// text from outside (a window title, a service's answer) can neither break the log's encoding
// nor forge lines of its own. Valid text, other languages and emoji included, is kept as it is.
class LogTextEscaper {
public:
    // Escapes in place; true when anything was escaped.
    static bool escape(std::string& text);

    static std::string escaped(std::string_view text);
};

} // namespace qst
