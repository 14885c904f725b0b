#include "Quellstay/You/SupportMail.h"

#include "QSTShared/SharedStrings.h"

#include <QUrlQuery>

namespace qst {

QUrl SupportMail::url(std::string_view subject)
{
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(QString::fromUtf8(SharedStrings::supportEmail.data(), qsizetype(SharedStrings::supportEmail.size())));
    QUrlQuery query;
    const QString encoded
        = QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(subject.data(), qsizetype(subject.size()))));
    query.addQueryItem(QStringLiteral("subject"), encoded);
    mail.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return mail;
}

} // namespace qst
