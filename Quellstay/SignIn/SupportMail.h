#pragma once

#include "Quellstay/SignIn/UrlOpener.h"

#include <QString>
#include <QUrl>

namespace qst {

// A mail to the support address, written in the user's mail program.
class SupportMail {
public:
    // The subject of the device-limit notice's "Contact us".
    static constexpr const char* kMultiDeviceSubject = "Multi-device help | Linux";
    // The subjects of the About menu's support and feedback mails.
    static constexpr const char* kSupportSubject = "Subject: QST Support: MacOS";
    static constexpr const char* kFeedbackSubject = "Subject: QST Feedback: MacOS";

    // "mailto:" + the support address + "?subject=" + `subject` + "&body=" (empty). Every
    // character of the subject outside the unreserved set (letters, digits, "-", ".", "_", "~")
    // is percent-encoded as UTF-8, so that "&", "=", "#" or "+" stay part of the subject.
    static QUrl url(const QString& subject);

    // Opens url(subject) through `open`; true when a mail program was asked to open it. The
    // result is not observed further.
    static bool send(const QString& subject, const UrlOpener& open);
};

} // namespace qst
