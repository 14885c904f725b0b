#include "Quellstay/Main/UnavailableRemoteNotificationRegistrar.h"

#include <stdexcept>

namespace qst {

QCoro::Task<bool> UnavailableRemoteNotificationRegistrar::requestAuthorization()
{
    throw std::runtime_error(kMessage);
    co_return false;
}

} // namespace qst
