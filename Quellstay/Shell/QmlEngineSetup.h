#pragma once

class QQmlEngine;

namespace qst {

// Readies `engine` for the application's pages: it finds the QML modules (import Quellstay.Shell,
// Quellstay.Blocker, ..., QSTToolKit), whose types their plugins register, and it serves the
// installed applications' icons ("image://appicon/..."). Main thread only; safe to call again
// for the same engine.
void setUpQmlEngine(QQmlEngine& engine);

} // namespace qst
