#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

namespace qst {

// A list that is never changed once made, so that whoever holds it can share it rather than copy
// it: copies of a SharedList share the one vector. A new list is made to change anything.
//
// The store's rules and words are held this way, and the engine runs on the same lists: a
// configuration of hundreds of thousands of words is held once, however many hold it.
template <typename T> class SharedList {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    SharedList() = default;
    // Takes the items over: pass an rvalue, or the vector is copied first. Explicit, so that no
    // vector becomes a list (and is copied) unnoticed.
    explicit SharedList(std::vector<T> items)
        : items_(items.empty() ? nullptr : std::make_shared<const std::vector<T>>(std::move(items)))
    {
    }
    SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) { }

    // The items; valid while this list or a copy of it lives, hence not offered on a temporary list.
    const std::vector<T>& items() const&
    {
        static const std::vector<T> none;
        return items_ ? *items_ : none;
    }
    const std::vector<T>& items() const&& = delete;
    // The vector itself, for holders that keep it alive beyond this list; none when empty.
    std::shared_ptr<const std::vector<T>> shared() const { return items_; }

    std::size_t size() const { return items().size(); }
    bool empty() const { return items().empty(); }
    // Like items(), what points into the list is not offered on a temporary one.
    const T& operator[](std::size_t index) const& { return items()[index]; }
    const T& operator[](std::size_t index) const&& = delete;
    const T& front() const& { return items().front(); }
    const T& front() const&& = delete;
    const T& back() const& { return items().back(); }
    const T& back() const&& = delete;
    const T* data() const& { return items().data(); }
    const T* data() const&& = delete;
    const_iterator begin() const& { return items().begin(); }
    const_iterator begin() const&& = delete;
    const_iterator end() const& { return items().end(); }
    const_iterator end() const&& = delete;

    // Takes the other list's items unless they equal these, so that whoever shares this list goes
    // on sharing it with the holder (an equal list fetched again is then not held twice).
    void assignUnlessEqual(SharedList other)
    {
        if (!(other == *this)) {
            *this = std::move(other);
        }
    }

    // Equal items, in the same order; lists that share their vector are equal at once.
    friend bool operator==(const SharedList& left, const SharedList& right)
    {
        return left.items_ == right.items_ || left.items() == right.items();
    }

private:
    std::shared_ptr<const std::vector<T>> items_;
};

} // namespace qst
