#pragma once

// The README's promise: Quellstay quits within 2 s of SIGTERM, SIGINT or SIGHUP, as the process
// itself took it (QuellstayProcess::quitTime).

#include "QuellstayProcess.h"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>

namespace qst::test {

constexpr qint64 kQuitPromiseMs = 2000;

// The quit that `said` tells of (the process's log and error output) kept the promise. `sent`:
// when the signal was sent, for one that the process held until it could take it.
inline void expectQuitWithinThePromise(const QString& said, std::optional<QDateTime> sent = std::nullopt)
{
    const std::optional<qint64> took = QuellstayProcess::quitTime(said, sent);
    ASSERT_TRUE(took.has_value()) << "the log does not say when the quit began and ended:\n" << said.toStdString();
    // Its steps, for the record: the signal taken by the event loop, the loop's end, the last record.
    std::cout << "The quit took " << *took << " ms by the process's log:\n";
    for (const QString& line : said.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("] Signal ")) || line.endsWith(QLatin1String("] Quellstay quits"))
            || line.endsWith(QLatin1String("] Quellstay has quit"))) {
            std::cout << "  " << line.toStdString() << "\n";
        }
    }
    EXPECT_LE(*took, kQuitPromiseMs) << "the quit took " << *took << " ms:\n" << said.right(6000).toStdString();
}

} // namespace qst::test
