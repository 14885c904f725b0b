#pragma once

#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qst::test {

// A misbehaving HTTP/1.1 peer on 127.0.0.1 with a free port, for the faults a real server or the
// network in between can cause. It reads each request whole (headers and a Content-Length body),
// counts it, then behaves as told (while answers are held, once they are let go). Every loop ends
// when the client goes away or the server stops, so it never outlives the test. Each connection
// runs on a thread of its own.
class HostileServer {
public:
    enum class Behaviour {
        // A 200 answer in chunks of 64 KB that never ends, at a network's pace (see pause()).
        endlessChunked,
        // A 200 answer without a length that never ends (it would end with the connection), paced
        // as above.
        endlessUntilClose,
        // A 200 answer announcing a megabyte, of which one byte comes every `dripInterval`.
        drip,
        // No answer: the connection is closed as soon as the request has been read.
        closeAfterRequest,
        // No answer: the connection stays open and silent until the client goes away.
        silent,
    };

    explicit HostileServer(Behaviour behaviour, std::chrono::milliseconds dripInterval = std::chrono::milliseconds(100))
        : behaviour_(behaviour), dripInterval_(dripInterval)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
            || ::listen(listener_, 16) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("the hostile server could not listen");
        }
        port_ = ntohs(address.sin_port);
        setTimeouts(listener_);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~HostileServer()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stopped_.notify_all();
        acceptor_.join();
        for (auto& worker : workers_) {
            worker.join();
        }
        ::close(listener_);
    }

    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    QUrl url(const std::string& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QString::fromStdString(path)));
    }

    // The requests read whole so far, and their methods in order.
    int requests() const
    {
        const std::lock_guard lock(mutex_);
        return static_cast<int>(methods_.size());
    }
    std::vector<std::string> methods() const
    {
        const std::lock_guard lock(mutex_);
        return methods_;
    }
    int connections() const { return connections_.load(); }
    // The answer bytes handed to the network so far, headers included.
    std::uint64_t bytesSent() const { return bytesSent_.load(); }
    // Connections whose answer is still being written.
    int answering() const { return answering_.load(); }
    // Whether the client has stopped taking in an answer for a while (its receive window stayed
    // full), since the last write that went through.
    bool heldBack() const { return heldBack_.load(); }

    // From now on each answer waits, once its request has been read, until answers are let go.
    void holdAnswers()
    {
        const std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void letAnswersGo()
    {
        {
            const std::lock_guard lock(mutex_);
            holding_ = false;
        }
        stopped_.notify_all();
    }

private:
    static void setTimeouts(int socket)
    {
        // Short waits, so that every loop looks at the stop flag often.
        timeval wait {};
        wait.tv_usec = 50'000;
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
    }

    bool stopping() const
    {
        const std::lock_guard lock(mutex_);
        return stopping_;
    }

    void acceptLoop()
    {
        while (!stopping()) {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                continue; // the wait ran out (or a spurious failure): look at the stop flag
            }
            setTimeouts(connection);
            ++connections_;
            workers_.emplace_back([this, connection] {
                serve(connection);
                ::close(connection);
            });
        }
    }

    // Reads one request whole; false when the client went away or the server stops first.
    bool readRequest(int connection)
    {
        std::string received;
        std::size_t headerEnd = std::string::npos;
        std::size_t wanted = 0;
        char buffer[4096];
        while (!stopping()) {
            if (headerEnd == std::string::npos) {
                headerEnd = received.find("\r\n\r\n");
                if (headerEnd != std::string::npos) {
                    wanted = headerEnd + 4 + contentLength(received.substr(0, headerEnd));
                }
            }
            if (headerEnd != std::string::npos && received.size() >= wanted) {
                const std::lock_guard lock(mutex_);
                methods_.push_back(received.substr(0, received.find(' ')));
                return true;
            }
            const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                return false;
            }
            if (n > 0) {
                received.append(buffer, static_cast<std::size_t>(n));
            }
        }
        return false;
    }

    static std::size_t contentLength(std::string headers)
    {
        std::transform(headers.begin(), headers.end(), headers.begin(), [](char c) { return std::tolower(c); });
        const std::size_t at = headers.find("\r\ncontent-length:");
        return at == std::string::npos ? 0 : std::strtoull(headers.c_str() + at + 17, nullptr, 10);
    }

    // Writes all of `data`; false when the client went away or the server stops first.
    bool write(int connection, const std::string& data)
    {
        std::size_t done = 0;
        while (done < data.size()) {
            if (stopping()) {
                return false;
            }
            const ssize_t n = ::send(connection, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                return false;
            }
            if (n < 0 && errno != EINTR) {
                heldBack_ = true; // nothing went out within the send time-out
            }
            if (n > 0) {
                heldBack_ = false;
                done += static_cast<std::size_t>(n);
                bytesSent_ += static_cast<std::uint64_t>(n);
            }
        }
        return true;
    }

    // The pause after each block of an endless answer: it comes as fast as a fast network would
    // bring it (64 KB a millisecond at most), not as fast as the loopback copies it. Over plain
    // HTTP, Qt 6.4's network thread reads an answer in a loop that goes back to its event loop only
    // once the socket is empty, and the client's read limit and abort reach that thread as queued
    // events. When the client's thread is held up right after sending (a loaded machine), the
    // network thread starts reading before the limit has arrived; a peer that always has more
    // bytes waiting than that loop takes keeps it in the loop for good, and neither the limit nor
    // the abort is ever handled, whatever the client does. True when the server goes on.
    bool pause()
    {
        std::unique_lock lock(mutex_);
        return !stopped_.wait_for(lock, std::chrono::milliseconds(1), [this] { return stopping_; });
    }

    void serve(int connection)
    {
        while (readRequest(connection)) {
            {
                std::unique_lock lock(mutex_);
                stopped_.wait(lock, [this] { return !holding_ || stopping_; });
                if (stopping_) {
                    return;
                }
            }
            if (behaviour_ == Behaviour::closeAfterRequest) {
                ::shutdown(connection, SHUT_RDWR);
                return;
            }
            ++answering_;
            answer(connection);
            --answering_;
            return;
        }
    }

    void answer(int connection)
    {
        const std::string block(64 * 1024, ' ');
        switch (behaviour_) {
        case Behaviour::endlessChunked:
            if (!write(connection,
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n")) {
                return;
            }
            while (write(connection, "10000\r\n" + block + "\r\n") && pause()) { }
            return;
        case Behaviour::endlessUntilClose:
            if (!write(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n")) {
                return;
            }
            while (write(connection, block) && pause()) { }
            return;
        case Behaviour::drip:
            if (!write(connection,
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1048576\r\n\r\n")) {
                return;
            }
            while (write(connection, " ")) {
                std::unique_lock lock(mutex_);
                if (stopped_.wait_for(lock, dripInterval_, [this] { return stopping_; })) {
                    return;
                }
            }
            return;
        case Behaviour::silent: {
            // Ends when the client closes the connection or the server stops.
            char byte = 0;
            while (!stopping()) {
                const ssize_t n = ::recv(connection, &byte, 1, 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    return;
                }
            }
            return;
        }
        case Behaviour::closeAfterRequest:
            return;
        }
    }

    const Behaviour behaviour_;
    const std::chrono::milliseconds dripInterval_;
    int listener_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    // Told when the server stops, and when answers are let go.
    std::condition_variable stopped_;
    bool stopping_ = false;
    bool holding_ = false;
    std::vector<std::string> methods_;
    std::atomic<int> connections_ { 0 };
    std::atomic<int> answering_ { 0 };
    std::atomic<std::uint64_t> bytesSent_ { 0 };
    std::atomic<bool> heldBack_ { false };
    std::list<std::thread> workers_;
    std::thread acceptor_;
};

} // namespace qst::test
