#pragma once

#include "QSTToolKit/OwnedAccessible.h"

class QQuickItem;

namespace qst {

// The accessible element of a QML text input (TextInput and the types derived from it), ours in
// place of Qt Quick's, which never hands out the text of an input that hides
// it. While an input's echo mode is anything but Normal, every call over the accessibility bus
// that could carry its text (value, text interface, character ranges, copy) gives one mask
// character per character typed, as a sighted person sees it; once the input shows its text again
// ("Show password"), the text may be read as it is seen. Editing over the bus (typing by assistive
// technology) goes through the input's own insert and remove, which put no text into events.
//
// Qt Quick's own element of a text input reads its text property whatever the echo mode, so a
// password input without this would give its clear text to any program on the bus. What Qt Quick
// still sends by itself: a text input whose text is *set* (not typed) sends the old and new text in
// a text-changed event from the nearest item with `Accessible.role: Accessible.EditableText` among
// itself and its ancestors. A password input therefore sets no such role, nor do its ancestors:
// this element is an editable text all the same. Nor does any QML bind a password's text into an
// `Accessible.*` property of another item.
//
// None for an input that Qt Quick leaves off the tree (no accessible properties, or ignored).
// AccessibleQuickItems gives it to every text input.
OwnedAccessible makeTextInputElement(QQuickItem* input);

} // namespace qst
