#pragma once

#include <cstdlib>
#include <memory>

namespace qst {

// XCB hands its replies over as malloc'd blocks for the caller to free.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

} // namespace qst
