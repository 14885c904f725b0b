#include "Quellstay/Stores/AppOrWebsiteSuggestionItem.h"

#include "QSTRepository/Protection/HashCombine.h"

#include <utility>

namespace qst {

AppOrWebsiteSuggestionItem::AppOrWebsiteSuggestionItem(std::optional<std::string> websiteURL,
    std::optional<AppInfo> appInfo, std::optional<std::string> keyword, SuggestionTypeEnum type)
    : id(QUuid::createUuid()),
      websiteURL(std::move(websiteURL)),
      appInfo(std::move(appInfo)),
      keyword(std::move(keyword)),
      type(std::move(type))
{
}

bool AppOrWebsiteSuggestionItem::operator==(const AppOrWebsiteSuggestionItem& other) const
{
    return websiteURL == other.websiteURL && appInfo == other.appInfo && keyword == other.keyword && type == other.type;
}

} // namespace qst

namespace {

// A present value is marked 1 and followed by its hash; an absent one is marked 0.
template <typename T> void hashOptional(std::size_t& seed, const std::optional<T>& value)
{
    qst::hashCombine(seed, static_cast<unsigned char>(value ? 1 : 0));
    if (value) {
        qst::hashCombine(seed, *value);
    }
}

} // namespace

std::size_t std::hash<qst::AppOrWebsiteSuggestionItem>::operator()(
    const qst::AppOrWebsiteSuggestionItem& value) const noexcept
{
    std::size_t seed = 0;
    hashOptional(seed, value.websiteURL);
    hashOptional(seed, value.appInfo); // std::hash<AppInfo> hashes the bundle id alone
    hashOptional(seed, value.keyword);
    qst::hashCombine(seed, value.type);
    return seed;
}
