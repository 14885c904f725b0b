#include "Quellstay/SafeWall/SafeWallMessages.h"

#include "QSTNetwork/SessionError.h"
#include "QSTNetwork/ShownFailure.h"
#include "QSTShared/LocalizedError.h"

#include <string>

namespace qst {

std::exception_ptr SafeWallMessages::error(std::string_view message)
{
    return std::make_exception_ptr(SessionError::genericError(std::string(message)));
}

std::exception_ptr SafeWallMessages::shown(const std::exception_ptr& failure)
{
    const std::exception_ptr error = shownFailure(failure);
    try {
        std::rethrow_exception(error);
    } catch (const LocalizedError&) {
        return error;
    } catch (const std::exception& caught) {
        return SafeWallMessages::error(caught.what());
    } catch (...) {
        return SafeWallMessages::error(unknownFailure);
    }
}

} // namespace qst
