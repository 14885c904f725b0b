#pragma once

#include "FakeService.h"
#include "Gate.h"

#include <utility>

namespace qst::test {

// Keeps back the fake service's answer to every request without a scripted one until release(),
// so that a test can see what a caller does while it waits (and what is left when its owner goes
// away first). Released on destruction, so that the service can stop.
class HeldAnswer {
public:
    explicit HeldAnswer(FakeService& service, FakeService::Response response = { 200, "{}" })
    {
        service.setHandler([gate = gate_, response = std::move(response)](const FakeService::Request&) {
            gate.pass();
            return response;
        });
    }
    ~HeldAnswer() { release(); }

    HeldAnswer(const HeldAnswer&) = delete;
    HeldAnswer& operator=(const HeldAnswer&) = delete;

    // The requests that reached the service and wait for their answer (or got it since).
    int arrived() const { return gate_.arrived(); }

    void release() { gate_.open(); }

private:
    Gate gate_;
};

} // namespace qst::test
