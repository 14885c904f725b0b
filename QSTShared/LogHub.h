#pragma once

#include <spdlog/common.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace spdlog::details {
class log_msg_buffer;
}

namespace qst {

// The hub of the logging facility: the sinks every record goes to, in the order they were added.
//
// Error records are written synchronously: the call returns once every record logged before it
// and the error itself are written and every sink is flushed. Records of the other levels are
// queued and written by the hub's own writer thread, in order; the sinks are flushed after each
// warning and otherwise at most the flush interval after a record was written, so that what was
// logged is on disk within a second even if the process dies. Before a record reaches a sink its
// text passes the SecretRedactor, so a token that slipped into a message is masked, and then the
// LogTextEscaper, so that bytes from outside reach no sink raw. Until a sink is added, records go
// to standard error.
class LogHub {
public:
    // The layout of a record in files and on standard error: time, level, source, message.
    static constexpr std::string_view kRecordPattern = "[%Y-%m-%d %H:%M:%S.%e] [%l] [%s:%# %!] %v";
    // How many records may wait for the writer thread before a caller waits for room.
    static constexpr std::size_t kQueueCapacity = 8192;
    // How long a record written by the writer thread may wait for the sinks' flush.
    static constexpr std::chrono::milliseconds kFlushInterval { 500 };

    explicit LogHub(std::chrono::milliseconds flushInterval = kFlushInterval);
    ~LogHub();

    LogHub(const LogHub&) = delete;
    LogHub& operator=(const LogHub&) = delete;

    // The hub of the process, made on first use. Its queue is written out when the process exits.
    static LogHub& shared();

    // A record below the level of every sink (of standard error, while there is none) is dropped
    // before its message is formatted. The sinks' levels are read when a sink is added or
    // removed: after changing the level of a sink already added, call sinkLevelsChanged().
    void addSink(spdlog::sink_ptr sink);
    // Removes a sink after writing what is queued; false when it was not added.
    bool removeSink(const spdlog::sink_ptr& sink);
    void sinkLevelsChanged();
    // The sinks in the order added.
    std::vector<spdlog::sink_ptr> sinks() const;

    // The logger that the QST_LOG_* macros write through (levels error, warning, info, debug).
    spdlog::logger& logger();

    // Returns once every queued record is written and every sink is flushed.
    void flush();
    // Writes what is queued and stops the writer thread; later records are written at once.
    void shutdown();

private:
    class Logger;

    void dispatch(const spdlog::details::log_msg& record);
    void enqueue(const spdlog::details::log_msg& record);
    void write(const spdlog::details::log_msg& record);
    void flushSinks();
    void waitUntilWritten(std::unique_lock<std::mutex>& lock);
    void run();

    std::shared_ptr<Logger> logger_;
    spdlog::sink_ptr fallback_;

    mutable std::mutex sinksMutex_;
    std::vector<spdlog::sink_ptr> sinks_;

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<spdlog::details::log_msg_buffer> queue_;
    bool writing_ = false;
    bool stopped_ = false;
    std::thread writer_;
    std::thread::id writerId_;
    const std::chrono::milliseconds flushInterval_;
};

} // namespace qst
