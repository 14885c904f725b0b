#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qst::baseline {

// The word matcher as it was before its run scanner read 64 bytes at a time, kept so that the
// benchmark prints both figures in one run. Same interface and answers as qst::WordMatcher.
class BaselineWordMatcher {
public:
    explicit BaselineWordMatcher(const std::vector<std::string>& words);

    std::optional<std::size_t> firstMatch(std::string_view text) const;

private:
    class Prepared;
    std::shared_ptr<const Prepared> prepared_;
};

} // namespace qst::baseline
