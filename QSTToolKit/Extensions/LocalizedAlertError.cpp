#include "QSTToolKit/Extensions/LocalizedAlertError.h"

namespace qst {

namespace {

const std::string generalDescription = "The operation couldn’t be completed.";

} // namespace

std::optional<LocalizedAlertError> LocalizedAlertError::from(std::exception_ptr error)
{
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const LocalizedError& localized) {
        LocalizedAlertError wrapper;
        wrapper.underlying_ = error;
        const auto* exception = dynamic_cast<const std::exception*>(&localized);
        wrapper.localizedDescription_ = exception ? std::string(exception->what()) : generalDescription;
        wrapper.description_ = localized.errorDescription().value_or(wrapper.localizedDescription_);
        wrapper.recoverySuggestion_ = localized.recoverySuggestion();
        return wrapper;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace qst
