#include "QSTPlatform/Workspace.h"

namespace qst {

Workspace::~Workspace() = default;

} // namespace qst
