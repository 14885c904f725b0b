#include "Quellstay/SafeWall/BlockActionNavigationDestination.h"

#include "QSTRepository/Protection/HashCombine.h"

namespace qst {

QString BlockActionNavigationDestination::name(Kind kind)
{
    switch (kind) {
    case Kind::partnerApproval:
        return QStringLiteral("partnerApproval");
    case Kind::approvalMessage:
        return QStringLiteral("approvalMessage");
    case Kind::approvalMessageSent:
        return QStringLiteral("approvalMessageSent");
    case Kind::waitTime:
        return QStringLiteral("waitTime");
    case Kind::countdownView:
        return QStringLiteral("countdownView");
    }
    return {};
}

BlockActionNavigationDestination::PageSize BlockActionNavigationDestination::pageSize(Kind kind)
{
    switch (kind) {
    case Kind::partnerApproval:
        return { std::nullopt, std::nullopt, 280, 456 };
    case Kind::approvalMessage:
        return { 576, 300, std::nullopt, std::nullopt };
    case Kind::approvalMessageSent:
        return { 576, 328, std::nullopt, std::nullopt };
    case Kind::waitTime:
        return { 480, 268, std::nullopt, std::nullopt };
    case Kind::countdownView:
        return { 480, 339, std::nullopt, std::nullopt };
    }
    return {};
}

} // namespace qst

std::size_t std::hash<qst::BlockActionNavigationDestination>::operator()(
    const qst::BlockActionNavigationDestination& value) const noexcept
{
    std::size_t seed = 0;
    qst::hashCombine(seed, static_cast<int>(value.kind));
    if (qst::BlockActionNavigationDestination::hasModeId(value.kind)) {
        qst::hashCombine(seed, qHash(value.modeId));
    }
    return seed;
}
