#include "QSTToolKit/TKColorQml.h"

namespace qst {

QColor TKColorQml::named(const QString& name) const
{
    return TKColor::named(name);
}

} // namespace qst
