#include "Quellstay/Stores/SuggestionTypeEnum.h"

#include "QSTRepository/Protection/HashCombine.h"

std::size_t std::hash<qst::SuggestionTypeEnum>::operator()(const qst::SuggestionTypeEnum& value) const noexcept
{
    std::size_t seed = 0;
    qst::hashCombine(seed, static_cast<unsigned>(value.kind));
    qst::hashCombine(seed, value.image);
    return seed;
}
