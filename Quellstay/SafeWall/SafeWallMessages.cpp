#include "Quellstay/SafeWall/SafeWallMessages.h"

namespace qst {

QString SafeWallMessages::describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return QString::fromStdString(caught.what());
    } catch (...) {
        return text(unknownFailure);
    }
}

} // namespace qst
