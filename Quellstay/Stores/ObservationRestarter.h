#pragma once

namespace qst {

class BlockerConfigStore;
class GlobalWordsBlockerService;

// Hands the protection configuration store's current rules, words and switches to the engine:
// stops it, then starts it again with copies of them when blocking or monitoring is active. The
// Blocker tab calls this after every configuration sync and every change of rules, words or
// switches; later changes reach the engine only through the next restart.
//
// Main thread only; the store and the service must outlive the restarter.
class ObservationRestarter {
public:
    ObservationRestarter(const BlockerConfigStore& store, GlobalWordsBlockerService& service);

    // With neither blocking nor monitoring active the engine is only stopped. Otherwise it is
    // stopped, started with the store's custom rules, custom trigger words, default trigger words
    // and safe words and the four switches (blocking active, monitoring active, and whether each
    // applies the adult-websites rule), and the removal of quitting applications' shields is
    // registered; that registration happens even when the engine does not start for want of
    // Accessibility trust.
    void restartObservation();

private:
    const BlockerConfigStore& store_;
    GlobalWordsBlockerService& service_;
};

} // namespace qst
