#pragma once
// A vector of plain pointers that frees what it still holds when it dies. The level's
// lists are read, pushed to and pruned as vectors of pointers everywhere (the effect
// views hand them out as such); only the last release moves into the type.
#include <memory>
#include <vector>

template <class T, class Deleter = std::default_delete<T>> class OwnedPointers : public std::vector<T*> {
public:
    OwnedPointers() = default;
    OwnedPointers(const OwnedPointers&) = delete;
    OwnedPointers& operator=(const OwnedPointers&) = delete;
    // Front to back, each element still listed while it dies: a dying effect may look
    // for itself in the list it belongs to.
    ~OwnedPointers()
    {
        for (T* item : *this)
            Deleter()(item);
    }
};
