#pragma once

#include <string>

namespace qst {

// A request-status push: the restrict request `id` changed its status.
struct IncomingDataLinkMessage {
    // The payload's "link" value.
    std::string link;
    // The payload's "request" value: the identifier of the restrict request.
    std::string id;

    // Messages are identified by `id` alone: two pushes about the same request are equal even
    // when their links differ.
    friend bool operator==(const IncomingDataLinkMessage& a, const IncomingDataLinkMessage& b) { return a.id == b.id; }
};

} // namespace qst
