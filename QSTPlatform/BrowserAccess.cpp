#include "QSTPlatform/BrowserAccess.h"

namespace qst {

BrowserAccess::~BrowserAccess() = default;

} // namespace qst
