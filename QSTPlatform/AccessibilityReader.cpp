#include "QSTPlatform/AccessibilityReader.h"

namespace qst {

AccessibilityReader::~AccessibilityReader() = default;

} // namespace qst
