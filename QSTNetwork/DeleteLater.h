#pragma once

#include <QObject>

namespace qst {

// A deleter for smart pointers to Qt objects that may still be delivering signals (a network
// reply inside its own finished handler): the object goes when the event loop next runs.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace qst
