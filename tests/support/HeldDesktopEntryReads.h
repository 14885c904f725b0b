#pragma once

#include "QSTPlatform/linux/DesktopEntrySource.h"

#include <condition_variable>
#include <memory>
#include <mutex>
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
        return std::make_shared<DesktopEntrySource>(directories, [state = state_](std::stop_token stop) {
            std::unique_lock lock(state->mutex);
            ++state->arrived;
            state->changed.notify_all();
            state->changed.wait(lock, stop, [&] { return state->letGo > 0; });
            if (state->letGo > 0) {
                --state->letGo;
            }
        });
    }

    // Lets the next read (the one waiting, or the next to come) go on.
    void letOneGo()
    {
        {
            const std::lock_guard lock(state_->mutex);
            ++state_->letGo;
        }
        state_->changed.notify_all();
    }

    // How many reads have come to the gate.
    int arrived() const
    {
        const std::lock_guard lock(state_->mutex);
        return state_->arrived;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable_any changed;
        int arrived = 0;
        int letGo = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A directory of a DesktopEntrySource that is slow to read (as a large tree is): a first read comes
// to it and waits until the test lets it go. Outlives the source through the gate's share.
class HeldDesktopEntryDirectory {
public:
    explicit HeldDesktopEntryDirectory(QString directory) { state_->directory = std::move(directory); }

    DesktopEntrySource::DirectoryGate gate() const
    {
        return [state = state_](const QString& directory, std::stop_token stop) {
            if (directory != state->directory) {
                return;
            }
            std::unique_lock lock(state->mutex);
            state->arrived = true;
            state->changed.wait(lock, stop, [&] { return state->letGo; });
        };
    }

    // Whether a read has come to the directory.
    bool arrived() const
    {
        const std::lock_guard lock(state_->mutex);
        return state_->arrived;
    }

    void letGo()
    {
        {
            const std::lock_guard lock(state_->mutex);
            state_->letGo = true;
        }
        state_->changed.notify_all();
    }

private:
    struct State {
        QString directory;
        std::mutex mutex;
        std::condition_variable_any changed;
        bool arrived = false;
        bool letGo = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace qst::test
