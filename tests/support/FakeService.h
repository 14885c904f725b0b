#pragma once

#include "devservice/LoopbackService.h"

namespace qst::test {

// A real HTTP peer on 127.0.0.1 with a free port, standing in for the service: the same server
// that the development service runs. Tests script the answer per method and path and read back
// every request it received; misuses (no request to read, a header sent twice) fail the test.
using FakeService = dev::LoopbackService;

} // namespace qst::test
