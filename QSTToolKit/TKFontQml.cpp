#include "QSTToolKit/TKFontQml.h"

#include "QSTShared/Log.h"
#include "QSTToolKit/TKFont.h"

namespace qst {

QFont TKFontQml::font(const QString& postScriptName, int size) const
{
    const auto face = fontNameFromRawValue(postScriptName);
    if (!face) {
        QST_LOG_ERROR("No font face is named {}", postScriptName);
        return TKFont::font(FontName::interRegular, size);
    }
    return TKFont::font(*face, size);
}

} // namespace qst
