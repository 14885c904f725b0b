#pragma once

#include "FakeKeychainRepository.h"
#include "Gate.h"

namespace qst::test {

// Keeps the fake keychain's answer to each save of an access token back until it is let through
// (releaseOne(), in the order the saves came, or release() for all), as a keyring that asks to be
// unlocked first does: the token is stored, but the writer that saved it waits for the answer.
// Released on destruction, so that the writer can end.
class HeldKeychainSave {
public:
    explicit HeldKeychainSave(FakeKeychainRepository& keychain)
    {
        keychain.onSaveAccessToken = [gate = gate_] { gate.pass(); };
    }
    ~HeldKeychainSave() { release(); }

    HeldKeychainSave(const HeldKeychainSave&) = delete;
    HeldKeychainSave& operator=(const HeldKeychainSave&) = delete;

    // The saves that reached the keychain (held, or answered since).
    int arrived() const { return gate_.arrived(); }

    void releaseOne() { gate_.letOneThrough(); }

    void release() { gate_.open(); }

private:
    Gate gate_;
};

} // namespace qst::test
