#include "QSTShared/SharedList.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qst {
namespace {

using Words = SharedList<std::string>;

// A vector becomes a list only when asked, and a list gives its vector only through items(), and
// never from a temporary list, whose vector may go with it.
static_assert(!std::is_convertible_v<std::vector<std::string>, Words>);
static_assert(std::is_constructible_v<Words, std::vector<std::string>>);
static_assert(!std::is_convertible_v<Words, const std::vector<std::string>&>);
static_assert(!std::is_convertible_v<const Words&, const std::vector<std::string>&>);
template <typename List>
concept ItemsOfTemporary = requires
{
    std::declval<List>().items();
};
template <typename List>
concept ElementOfTemporary = requires
{
    std::declval<List>().front();
};
template <typename List>
concept BeginOfTemporary = requires
{
    std::declval<List>().begin();
};
static_assert(ItemsOfTemporary<const Words&> && !ItemsOfTemporary<Words>);
static_assert(ElementOfTemporary<const Words&> && !ElementOfTemporary<Words>);
static_assert(BeginOfTemporary<const Words&> && !BeginOfTemporary<Words>);

TEST(SharedListTest, TakesTheVectorOverAndItsCopiesShareIt)
{
    std::vector<std::string> words { "casino", "poker" };
    const std::string* first = words.data();
    const Words list(std::move(words));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.data(), first) << "the items were moved, not copied";

    Words copy = list;
    EXPECT_EQ(copy.data(), list.data());
    // An equal list is not taken: the held one stays shared.
    copy.assignUnlessEqual(Words { "casino", "poker" });
    EXPECT_EQ(copy.data(), list.data());
    copy.assignUnlessEqual(Words { "casino" });
    EXPECT_EQ(copy.items(), std::vector<std::string> { "casino" });
    EXPECT_EQ(list.size(), 2u);
}

} // namespace
} // namespace qst
