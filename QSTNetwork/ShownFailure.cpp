#include "QSTNetwork/ShownFailure.h"

#include "QSTNetwork/SessionError.h"
#include "QSTNetwork/URLError.h"
#include "QSTShared/Json.h"

namespace qst {

std::exception_ptr shownFailure(const std::exception_ptr& failure)
{
    if (!failure) {
        return failure;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const JsonDecodeError&) {
        return std::make_exception_ptr(SessionError::genericError(URLError::kUnreadableAnswerText));
    } catch (...) {
    }
    return failure;
}

} // namespace qst
