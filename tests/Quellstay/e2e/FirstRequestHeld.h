#pragma once

#include "Gate.h"

#include <functional>

namespace qst::test {

// Keeps back the service's answer to the first request that passes it until open() (or its own
// end), as a slow service does; later ones are answered at once. The service's handler lets the
// requests to hold pass it.
class FirstRequestHeld {
public:
    FirstRequestHeld() = default;
    ~FirstRequestHeld() { open(); }

    FirstRequestHeld(const FirstRequestHeld&) = delete;
    FirstRequestHeld& operator=(const FirstRequestHeld&) = delete;

    // For the service's handler, on its worker thread: waits while this is the first request and
    // it is held.
    std::function<void()> passage() const
    {
        return [gate = gate_] { gate.pass(); };
    }
    int arrived() const { return gate_.arrived(); }
    void open() { gate_.open(); }

private:
    Gate gate_ { 1 };
};

} // namespace qst::test
