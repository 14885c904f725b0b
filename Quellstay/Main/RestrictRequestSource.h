#pragma once

#include "QSTRepository/Account/RestrictRequest.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

namespace qst {

// Fetches the user's restrict requests from the service (the user repository's
// refreshRestrictRequests); fails with the service's error.
using RestrictRequestSource = std::function<QCoro::Task<std::vector<RestrictRequest>>()>;

} // namespace qst
