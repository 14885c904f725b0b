#include "Quellstay/SignIn/SupportMail.h"

#include "QSTShared/SharedStrings.h"

namespace qst {

QUrl SupportMail::url(const QString& subject)
{
    // toPercentEncoding() leaves exactly the unreserved set as it is.
    const QByteArray encoded = subject.toUtf8().toPercentEncoding();
    const QByteArray text = QByteArray("mailto:")
        + QByteArray(SharedStrings::supportEmail.data(), qsizetype(SharedStrings::supportEmail.size()))
        + "?subject=" + encoded + "&body=";
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

bool SupportMail::send(const QString& subject, const UrlOpener& open)
{
    const QUrl mail = url(subject);
    if (!mail.isValid() || !open) {
        return false;
    }
    return open(mail);
}

} // namespace qst
