#include "Quellstay/Engine/Matching/WordMatchAutomaton.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace qst {

std::uint32_t WordMatchAutomaton::add(std::string_view pattern)
{
    std::uint32_t state = 0;
    for (const char ch : pattern) {
        const auto byte = static_cast<unsigned char>(ch);
        auto& children = trie_[state].children;
        const auto found
            = std::find_if(children.begin(), children.end(), [byte](const auto& child) { return child.first == byte; });
        if (found != children.end()) {
            state = found->second;
            continue;
        }
        const auto created = static_cast<std::uint32_t>(trie_.size());
        children.emplace_back(byte, created);
        trie_.emplace_back();
        state = created;
    }
    if (trie_[state].pattern == none) {
        trie_[state].pattern = static_cast<std::uint32_t>(patternLengths_.size());
        patternLengths_.push_back(pattern.size());
    }
    return trie_[state].pattern;
}

std::size_t WordMatchAutomaton::nextNonAscii(const unsigned char* bytes, std::size_t from, std::size_t size)
{
    while (from + 8 <= size) {
        std::uint64_t block;
        std::memcpy(&block, bytes + from, 8);
        if ((block & 0x8080808080808080ULL) != 0) {
            break;
        }
        from += 8;
    }
    while (from < size && bytes[from] < 0x80) {
        ++from;
    }
    return from;
}

void WordMatchAutomaton::build()
{
    // Classes: one per byte that occurs in a pattern, class 0 for all other bytes.
    byteClass_.fill(0);
    std::uint32_t classes = 1;
    for (const Node& node : trie_) {
        for (const auto& [byte, child] : node.children) {
            if (byteClass_[byte] == 0) {
                byteClass_[byte] = classes++;
            }
        }
    }
    stride_ = classes;
    const std::size_t states = trie_.size();
    table_.assign(states * stride_, 0);
    pattern_.assign(states, none);
    output_.assign(states, none);
    nextOutput_.assign(states, none);
    std::vector<std::uint32_t> failure(states, 0);

    // Breadth first: a state's failure and transitions are complete before its children's.
    std::deque<std::uint32_t> queue;
    asciiLeavesRoot_ = false;
    for (const auto& [byte, child] : trie_[0].children) {
        asciiLeavesRoot_ = asciiLeavesRoot_ || byte < 0x80;
        table_[byteClass_[byte]] = child;
        queue.push_back(child);
    }
    while (!queue.empty()) {
        const std::uint32_t state = queue.front();
        queue.pop_front();
        const std::uint32_t fail = failure[state];
        pattern_[state] = trie_[state].pattern;
        output_[state] = pattern_[state] != none ? state : output_[fail];
        if (pattern_[state] != none) {
            nextOutput_[state] = output_[fail];
        }
        std::copy_n(table_.begin() + static_cast<std::ptrdiff_t>(fail * stride_), stride_,
            table_.begin() + static_cast<std::ptrdiff_t>(state * stride_));
        for (const auto& [byte, child] : trie_[state].children) {
            failure[child] = table_[fail * stride_ + byteClass_[byte]];
            table_[state * stride_ + byteClass_[byte]] = child;
            queue.push_back(child);
        }
    }
    trie_.clear();
    trie_.shrink_to_fit();
}

} // namespace qst
