#pragma once

#include <QString>
#include <QUuid>

#include <cstddef>
#include <functional>
#include <optional>

namespace qst {

// One page of the Safe Wall gate's sheet. The first page of each road carries the identifier
// under which its guarded action is filed in BlockActionNavigationFlow; the later pages carry
// none (their view model already holds it).
struct BlockActionNavigationDestination {
    enum class Kind { partnerApproval, approvalMessage, approvalMessageSent, waitTime, countdownView };

    // The size the sheet gives a page, in device-independent pixels: a fixed width and height,
    // or (the partner list) a free width and a height between two bounds.
    struct PageSize {
        std::optional<int> width;
        std::optional<int> height;
        std::optional<int> minimumHeight;
        std::optional<int> maximumHeight;

        bool operator==(const PageSize&) const = default;
    };

    Kind kind = Kind::waitTime;
    // Null for the pages without one.
    QUuid modeId;

    static BlockActionNavigationDestination partnerApproval(const QUuid& modeId)
    {
        return { Kind::partnerApproval, modeId };
    }
    static BlockActionNavigationDestination approvalMessage() { return { Kind::approvalMessage, {} }; }
    static BlockActionNavigationDestination approvalMessageSent() { return { Kind::approvalMessageSent, {} }; }
    static BlockActionNavigationDestination waitTime(const QUuid& modeId) { return { Kind::waitTime, modeId }; }
    static BlockActionNavigationDestination countdownView() { return { Kind::countdownView, {} }; }

    // Whether the case carries an identifier.
    static bool hasModeId(Kind kind) noexcept { return kind == Kind::partnerApproval || kind == Kind::waitTime; }
    // The case's name ("partnerApproval", ...), as the pages are looked up by.
    static QString name(Kind kind);
    static PageSize pageSize(Kind kind);

    // Same case and, for the cases with one, the same identifier.
    bool operator==(const BlockActionNavigationDestination& other) const noexcept
    {
        return kind == other.kind && (!hasModeId(kind) || modeId == other.modeId);
    }
};

} // namespace qst

// The case's position in declaration order, then the identifier where the case has one.
template <> struct std::hash<qst::BlockActionNavigationDestination> {
    std::size_t operator()(const qst::BlockActionNavigationDestination& value) const noexcept;
};
