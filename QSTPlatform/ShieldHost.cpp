#include "QSTPlatform/ShieldHost.h"

namespace qst {

ShieldHost::~ShieldHost() = default;

} // namespace qst
