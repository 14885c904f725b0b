#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstddef>

namespace qst {

class QSTActivityService;

// What the main window says while a log-out waits for the activity reports that the service has
// not taken yet: how many wait, and that the log-out goes on once they have gone. It follows the
// reporter, which alone knows whether a log-out waits. Main thread only; the reporter must outlive
// it.
class LogOutWaitNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window's content makes its notice")
    Q_PROPERTY(bool isShown READ isShown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    explicit LogOutWaitNotice(const QSTActivityService& reports, QObject* parent = nullptr);

    bool isShown() const;
    // Empty while no log-out waits.
    QString text() const;

    // The text for `reports` reports that wait.
    static QString textFor(std::size_t reports);

signals:
    void changed();

private:
    const QSTActivityService& reports_;
};

} // namespace qst
