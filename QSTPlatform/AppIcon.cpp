#include "QSTPlatform/AppIcon.h"

#include <QImageReader>

namespace qst {

QImage AppIcon::image(const QSize& largest) const
{
    QImageReader reader(file_);
    const QSize size = reader.size();
    if (!largest.isEmpty() && size.isValid() && (size.width() > largest.width() || size.height() > largest.height())) {
        // Read at that size: a large picture (or a drawing) is never decoded whole.
        reader.setScaledSize(size.scaled(largest, Qt::KeepAspectRatio));
    }
    return reader.read();
}

} // namespace qst
