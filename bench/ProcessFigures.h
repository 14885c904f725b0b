#pragma once

// What the benches of the whole application read of its process: the main thread's polls as
// strace records them (its stalls), its memory from /proc, and waits that keep this program's own
// events going.

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qst::bench {

using namespace std::chrono_literals;

// strace's path; empty, and said on stderr, where it is not installed.
inline QString straceProgram()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (found.isEmpty()) {
        std::fprintf(stderr, "needs strace\n");
    }
    return found;
}

// A wait that keeps this program's own events going (the fake service needs none; the prompter of
// a keyring would).
inline void pause(std::chrono::milliseconds period)
{
    const auto end = std::chrono::steady_clock::now() + period;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

inline bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = 60s)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

inline double nowSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// The main thread's polls as strace recorded them ("TID SECONDS poll(...) = N <DURATION>", a call
// that another thread's line cut in two ending in "<... poll resumed> ... <DURATION>"): each
// poll's start and end, in seconds since the epoch.
inline std::vector<std::pair<double, double>> pollsOf(const QString& traceFile, qint64 mainThread)
{
    std::vector<std::pair<double, double>> polls;
    QFile file(traceFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return polls;
    }
    static const QRegularExpression line(QStringLiteral(R"(^(\d+)\s+(\d+\.\d+)\s+(.*)$)"));
    static const QRegularExpression duration(QStringLiteral(R"(<(\d+\.\d+)>\s*$)"));
    // The start of the poll under way, while one is (below zero when none is).
    double open = -1;
    const QByteArray text = file.readAll();
    for (const QByteArray& raw : text.split('\n')) {
        const auto match = line.match(QString::fromLatin1(raw));
        if (!match.hasMatch() || match.captured(1).toLongLong() != mainThread) {
            continue;
        }
        const QString rest = match.captured(3);
        if (!rest.startsWith(QLatin1String("<..."))) {
            open = match.captured(2).toDouble();
        }
        const auto took = duration.match(rest);
        if (took.hasMatch() && open >= 0) {
            polls.emplace_back(open, open + took.captured(1).toDouble());
            open = -1;
        }
    }
    return polls;
}

// The longest time between two polls that lies in [from, to), in ms.
inline double longestStall(const std::vector<std::pair<double, double>>& polls, double from, double to)
{
    double longest = 0;
    for (std::size_t i = 1; i < polls.size(); ++i) {
        const double start = polls[i - 1].second;
        const double end = polls[i].first;
        if (end > from && start < to) {
            longest = std::max(longest, (std::min(end, to) - std::max(start, from)) * 1000.0);
        }
    }
    return longest;
}

// "Name: value kB" lines of a /proc file, in KiB.
inline std::map<std::string, long long> kibFields(const QString& path)
{
    std::map<std::string, long long> fields;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fields;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.endsWith(" kB")) {
            fields[line.left(colon).toStdString()] = line.mid(colon + 1).trimmed().split(' ').front().toLongLong();
        }
    }
    return fields;
}

// A field of the process's smaps_rollup ("Pss", "Private_Dirty"...), in MiB; -1 when it cannot be
// read.
inline double rollupMiB(qint64 pid, const char* field)
{
    const auto rollup = kibFields(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    const auto found = rollup.find(field);
    return found == rollup.end() ? -1 : double(found->second) / 1024.0;
}

} // namespace qst::bench
