#pragma once

#include <QUrl>

#include <string_view>

namespace qst {

// A mail to the support address with a given subject, as a mailto URL that the system's mail
// application opens. The subject is percent-encoded as one query value, so no text in it can add
// recipients or other header fields.
struct SupportMail {
    static constexpr std::string_view supportSubject = "Subject: QST Support: MacOS";
    static constexpr std::string_view feedbackSubject = "Subject: QST Feedback: MacOS";

    static QUrl url(std::string_view subject);
};

} // namespace qst
