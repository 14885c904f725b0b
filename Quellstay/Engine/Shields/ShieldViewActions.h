#pragma once

#include <QObject>

namespace qst {

// What the shield view's buttons do, handed to the view as its `actions`: the view emits these
// signals, and the shield window connects to them. Main thread only.
class ShieldViewActions : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The Close button was clicked.
    void reportAlertClicked();
    // The hidden button was clicked.
    void hiddenButtonClicked();
};

} // namespace qst
