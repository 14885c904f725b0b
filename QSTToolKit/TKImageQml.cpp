#include "QSTToolKit/TKImageQml.h"

#include "QSTToolKit/TKImage.h"

namespace qst {

QUrl TKImageQml::url(const QString& name) const
{
    return TKImage::url(name);
}

} // namespace qst
