#pragma once

#include "Gate.h"

#include "QSTPlatform/linux/DesktopEntrySource.h"

#include <memory>
#include <stop_token>
#include <utility>

namespace qst::test {

// The gate of a DesktopEntrySource that holds each read of the desktop entries until the test lets
// it go, and counts the reads that came to it. Outlives the source through the gate's share.
class HeldDesktopEntryReads {
public:
    // A source of `directories` whose reads wait for this.
    std::shared_ptr<DesktopEntrySource> source(const QStringList& directories)
    {
        return std::make_shared<DesktopEntrySource>(
            directories, [gate = gate_](std::stop_token stop) { gate.pass(std::move(stop)); });
    }

    // Lets the next read (the one waiting, or the next to come) go on.
    void letOneGo() { gate_.letOneThrough(); }

    // How many reads have come to the gate.
    int arrived() const { return gate_.arrived(); }

private:
    Gate gate_;
};

// A directory of a DesktopEntrySource that is slow to read (as a large tree is): a first read comes
// to it and waits until the test lets it go. Outlives the source through the gate's share.
class HeldDesktopEntryDirectory {
public:
    explicit HeldDesktopEntryDirectory(QString directory) : directory_(std::move(directory)) { }

    DesktopEntrySource::DirectoryGate gate() const
    {
        return [gate = gate_, held = directory_](const QString& directory, std::stop_token stop) {
            if (directory == held) {
                gate.pass(std::move(stop));
            }
        };
    }

    // Whether a read has come to the directory.
    bool arrived() const { return gate_.arrived() > 0; }

    void letGo() { gate_.open(); }

private:
    QString directory_;
    Gate gate_;
};

} // namespace qst::test
