#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

namespace qst {

// The width and height that `text` takes in `font` when wrapped at `width` (between words, or
// anywhere in a word that is longer than a line), with unbounded height. Unrounded; the width
// is that of the widest line, so never more than `width`.
QSizeF measuredSize(const QString& text, qreal width, const QFont& font);

} // namespace qst
