#pragma once

#include "QSTPlatform/AccessibilityElement.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qst {

class AtSpiRequests;

// The applications on the accessibility bus, as its registry lists them, and the process of each
// connection.
//
// The list is read when an application is asked for: kept while the bus says that none of its
// connections has left (when `follow`), else read again once a period, and read again (once a
// period) when asked for a process it lacks. Every application's process is learnt (once per
// connection), so that this process's own connections are known wherever another application's
// tree points to them, and never asked.
//
// Main thread only.
class AtSpiApplications {
public:
    AtSpiApplications(AtSpiRequests& requests, bool follow);
    ~AtSpiApplications();
    AtSpiApplications(const AtSpiApplications&) = delete;
    AtSpiApplications& operator=(const AtSpiApplications&) = delete;

    // Told, whenever the list is read, of the connections on it, and whether they are others than
    // at the last read: what is known of those that left goes.
    void setListListener(std::function<void(const QSet<QString>&, bool)> listener)
    {
        listListener_ = std::move(listener);
    }

    // The application element of the process `processIdentifier`; none when the list cannot be
    // read or holds no connection of that process.
    std::optional<AccessibilityElement> find(qint64 processIdentifier);

    // The process of the application connection `server`; none when the bus does not say.
    std::optional<qint64> processOf(const QString& server);

private:
    class Listener;

    bool watch();
    bool read();
    std::optional<AccessibilityElement> applicationOf(qint64 processIdentifier);
    void nameOwnerChanged(const QString& name, const QString& newOwner);

    AtSpiRequests& requests_;
    const bool follow_;
    std::unique_ptr<Listener> listener_;
    // The registry's applications, as read in period `readIn_`; while the bus says which
    // connections leave, kept until one of them does.
    std::optional<QList<AccessibilityElement>> applications_;
    quint64 readIn_ = 0;
    bool changed_ = true;
    bool watched_ = false;
    quint64 watchedGeneration_ = 0;
    QSet<QString> onBus_;
    // Kept across periods: a connection's process never changes.
    QHash<QString, qint64> processes_;
    std::function<void(const QSet<QString>&, bool)> listListener_;
};

} // namespace qst
