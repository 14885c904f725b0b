#pragma once

#include <exception>

namespace qst {

// A failed service call as the person reads of it: an answer of the service that could not be
// read (its JSON did not decode as the record expected) says so in the words the application uses
// for every answer it cannot read (URLError::kUnreadableAnswerText), never in the decoder's; any
// other failure stays as it is. The caller logs the failure itself, which keeps the detail.
std::exception_ptr shownFailure(const std::exception_ptr& failure);

} // namespace qst
