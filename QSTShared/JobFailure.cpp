#include "QSTShared/JobFailure.h"

#include <QUnhandledException>

namespace qst {

std::string jobFailure(std::exception_ptr thrown)
{
    if (!thrown) {
        return "an unknown error";
    }
    try {
        std::rethrow_exception(thrown);
    } catch (const QUnhandledException& wrapped) {
        return wrapped.exception() ? jobFailure(wrapped.exception()) : std::string("an unknown error");
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an unknown error";
    }
}

} // namespace qst
