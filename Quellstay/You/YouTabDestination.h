#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace qst {

// One page of the You tab's stack, above its tab bar. Nothing pushes youMain: it stands for the
// tab bar itself and shows nothing of its own.
struct YouTabDestination {
    Q_GADGET

public:
    enum class Kind { youMain, manageDevices, dataUse };
    Q_ENUM(Kind)

    Kind kind = Kind::youMain;

    friend bool operator==(const YouTabDestination&, const YouTabDestination&) = default;
};

// The kinds of page as the pages name them (YouTabDestination.Kind.dataUse).
namespace YouTabDestinationQml {
Q_NAMESPACE
QML_NAMESPACE_EXTENDED(qst::YouTabDestination)
QML_NAMED_ELEMENT(YouTabDestination)
} // namespace YouTabDestinationQml

} // namespace qst
