#pragma once

#include <QAccessibleInterface>

#include <memory>
#include <utility>

namespace qst {

// An accessible element that its maker owns, outside Qt's cache. An element's destructor is
// protected (Qt's cache deletes the elements it keeps), so the owner deletes it as the class it
// was made.
using OwnedAccessible = std::unique_ptr<QAccessibleInterface, void (*)(QAccessibleInterface*)>;

template <class Element, class... Arguments> OwnedAccessible makeOwnedAccessible(Arguments&&... arguments)
{
    return OwnedAccessible(new Element(std::forward<Arguments>(arguments)...),
        [](QAccessibleInterface* element) { delete static_cast<Element*>(element); });
}

inline OwnedAccessible noAccessible()
{
    return OwnedAccessible(nullptr, [](QAccessibleInterface*) {});
}

} // namespace qst
