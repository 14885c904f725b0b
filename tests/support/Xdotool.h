#pragma once

// Input through the X server's test extension (xdotool), which the window system and the
// applications see as a person's keys and pointer, unlike an accessibility action.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace qst::test {

inline bool xdotoolInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// Runs xdotool with `arguments`; whether it did its work.
inline bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(20'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace qst::test
