#pragma once
// A list of pointers that owns what it lists: whatever leaves it, other than through
// `release`, goes through its deleter. Readers see it as a vector of plain pointers.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

template <class T, class Deleter = std::default_delete<T>> class OwnedPointers {
public:
    using List = std::vector<T*>;
    using const_iterator = typename List::const_iterator;
    using const_reverse_iterator = typename List::const_reverse_iterator;
    using Owned = std::unique_ptr<T, Deleter>;

    OwnedPointers() = default;
    // Takes the listed elements over.
    OwnedPointers(std::initializer_list<T*> items) : mItems(items) {}
    OwnedPointers(const OwnedPointers&) = delete;
    OwnedPointers& operator=(const OwnedPointers&) = delete;
    OwnedPointers(OwnedPointers&& other) noexcept : mItems(std::exchange(other.mItems, {})) {}
    OwnedPointers& operator=(OwnedPointers&& other) noexcept
    {
        if (this != &other) {
            clear();
            mItems = std::exchange(other.mItems, {});
        }
        return *this;
    }
    // Lets the own elements go, then takes the listed ones over.
    OwnedPointers& operator=(std::initializer_list<T*> items)
    {
        clear();
        mItems = items;
        return *this;
    }
    ~OwnedPointers() { clear(); }

    // The elements stay owned here; the view lasts until the list changes.
    operator const List&() const { return mItems; }
    const List& items() const { return mItems; }
    const_iterator begin() const { return mItems.begin(); }
    const_iterator end() const { return mItems.end(); }
    const_reverse_iterator rbegin() const { return mItems.rbegin(); }
    const_reverse_iterator rend() const { return mItems.rend(); }
    std::size_t size() const { return mItems.size(); }
    bool empty() const { return mItems.empty(); }
    T* operator[](std::size_t index) const { return mItems[index]; }
    T* front() const { return mItems.front(); }
    T* back() const { return mItems.back(); }
    bool contains(const T* item) const
    {
        return std::find(mItems.begin(), mItems.end(), item) != mItems.end();
    }

    // Takes `item` over.
    void push_back(T* item) { mItems.push_back(item); }
    void push_back(Owned item) { mItems.push_back(item.release()); }
    // Takes every element of `other` over, after the own ones and in its order.
    void append(OwnedPointers&& other)
    {
        mItems.insert(mItems.end(), other.mItems.begin(), other.mItems.end());
        other.mItems.clear();
    }

    void swap(OwnedPointers& other) noexcept { mItems.swap(other.mItems); }

    // Front to back, each element still listed while it dies: a dying element may look
    // for itself in the list it belongs to.
    void clear()
    {
        for (T* item : mItems)
            Deleter()(item);
        mItems.clear();
    }

    // Asks `doomed` about each element once, front to back (it may change the element,
    // and may add to the list: added ones are asked too), deletes each it holds for
    // right after it answers, and keeps the others in their order.
    template <class Predicate> std::size_t eraseIf(Predicate doomed)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < mItems.size(); ++i) {
            T* item = mItems[i];
            if (doomed(item))
                Deleter()(item);
            else
                mItems[kept++] = item;
        }
        const std::size_t erased = mItems.size() - kept;
        mItems.resize(kept);
        return erased;
    }

    // Takes `item` off the list, then deletes it; false when it was not listed.
    bool erase(const T* item) { return release(item) != nullptr; }

    // Takes `item` off the list without deleting it: the caller owns it now. Null when
    // it was not listed.
    Owned release(const T* item)
    {
        const auto found = std::find(mItems.begin(), mItems.end(), item);
        if (found == mItems.end())
            return Owned();
        T* taken = *found;
        mItems.erase(found);
        return Owned(taken);
    }

    // Reorders the elements; none comes or goes.
    template <class Before> void stableSort(Before before)
    {
        std::stable_sort(mItems.begin(), mItems.end(), before);
    }

private:
    List mItems;
};
