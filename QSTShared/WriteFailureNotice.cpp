#include "QSTShared/WriteFailureNotice.h"

#include "QSTShared/Log.h"

#include <utility>

namespace qst {

WriteFailureNotice::WriteFailureNotice(Words words, Notify notify)
    : words_(std::move(words)), notify_(std::move(notify))
{
}

void WriteFailureNotice::failed(const QString& problem, const QString& body)
{
    if (failing_) {
        QST_LOG_DEBUG("Still failing: {}", problem);
        return;
    }
    failing_ = true;
    QString warning = words_.warning;
    warning.replace(QStringLiteral("{}"), problem);
    if (words_.asError) {
        QST_LOG_ERROR("{}", warning);
    } else {
        QST_LOG_WARNING("{}", warning);
    }
    if (!words_.summary.isEmpty() && notify_) {
        notify_(words_.summary, body.isEmpty() ? words_.body : body);
    }
}

void WriteFailureNotice::worked()
{
    if (!failing_) {
        return;
    }
    failing_ = false;
    QST_LOG_INFO("{}", words_.recovered);
}

} // namespace qst
