#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qst {

// An Aho-Corasick automaton over bytes: finds every occurrence of every pattern in one pass over
// a text. The transitions form a complete table over the bytes that occur in the patterns (every
// other byte leads back to the root), so a step is one table read. When no pattern starts with an
// ASCII byte, runs of ASCII text are skipped eight bytes at a time while at the root.
class WordMatchAutomaton {
public:
    static constexpr std::uint32_t none = UINT32_MAX;

    // Adds a non-empty pattern and returns its id; an equal pattern added before keeps its id.
    std::uint32_t add(std::string_view pattern);
    // Builds the table; call once, after the last add and before scanning.
    void build();

    bool empty() const { return patternLengths_.empty(); }
    std::size_t patternLength(std::uint32_t id) const { return patternLengths_[id]; }

    // Calls onHit(id, end) for every occurrence of a pattern, end being the offset just past it.
    template <typename OnHit> void scan(std::string_view text, OnHit&& onHit) const
    {
        if (table_.empty()) {
            return;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t size = text.size();
        std::uint32_t state = 0;
        for (std::size_t i = 0; i < size; ++i) {
            if (state == 0 && !asciiLeavesRoot_) {
                i = nextNonAscii(bytes, i, size);
                if (i == size) {
                    break;
                }
            }
            state = table_[state * stride_ + byteClass_[bytes[i]]];
            for (std::uint32_t out = output_[state]; out != none; out = nextOutput_[out]) {
                onHit(pattern_[out], i + 1);
            }
        }
    }

private:
    static std::size_t nextNonAscii(const unsigned char* bytes, std::size_t from, std::size_t size);

    struct Node {
        std::vector<std::pair<unsigned char, std::uint32_t>> children;
        std::uint32_t pattern = none;
    };

    std::vector<Node> trie_ { Node {} };
    std::vector<std::size_t> patternLengths_;

    std::array<std::uint32_t, 256> byteClass_ {};
    bool asciiLeavesRoot_ = false;
    std::size_t stride_ = 0;
    std::vector<std::uint32_t> table_;
    std::vector<std::uint32_t> pattern_; // per state: the pattern that ends here, or none
    std::vector<std::uint32_t> output_; // per state: the nearest state on its suffix chain that ends a pattern
    std::vector<std::uint32_t> nextOutput_; // per pattern-ending state: the next one on the chain
};

} // namespace qst
