#pragma once

#include "Quellstay/Stores/AppInfo.h"
#include "Quellstay/Stores/SuggestionTypeEnum.h"

#include <QUuid>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace qst {

// One suggestion of the rule wizard: an application, a website or a keyword. Lists identify a
// row by its id; equality and hashing leave the id out, so two suggestions made separately for
// the same thing are equal and count once in a set.
struct AppOrWebsiteSuggestionItem {
    // A new row with a fresh id.
    AppOrWebsiteSuggestionItem(std::optional<std::string> websiteURL, std::optional<AppInfo> appInfo,
        std::optional<std::string> keyword, SuggestionTypeEnum type);

    QUuid id;
    std::optional<std::string> websiteURL; // the host of a website suggestion
    std::optional<AppInfo> appInfo;
    std::optional<std::string> keyword;
    SuggestionTypeEnum type;

    bool operator==(const AppOrWebsiteSuggestionItem& other) const;
};

} // namespace qst

template <> struct std::hash<qst::AppOrWebsiteSuggestionItem> {
    std::size_t operator()(const qst::AppOrWebsiteSuggestionItem& value) const noexcept;
};
