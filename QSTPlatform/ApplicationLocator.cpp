#include "QSTPlatform/ApplicationLocator.h"

namespace qst {

ApplicationLocator::~ApplicationLocator() = default;

} // namespace qst
