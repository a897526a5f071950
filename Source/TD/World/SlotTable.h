#pragma once
// Generational references to the level's units and particles. The level keeps a slot
// table for each; an object entering it gets a slot and a handle holding the slot's
// index and generation. Taking the object out moves the slot's generation on, so every
// handle to it reads as null from then on, even once the slot (or the object's address)
// serves another object.
#include "Core/Base/Types.h"

#include <cstddef>
#include <vector>

template <class T> class SlotTable;

template <class T> class SlotHandle {
public:
    SlotHandle() = default;
    SlotHandle(std::nullptr_t) {}
    // The handle the object was given when it entered a table; null for an object in
    // none (one made outside a level).
    SlotHandle(T* object)
    {
        if (object)
            *this = object->slotHandle();
    }

    // The object while it is still in the table, else null.
    T* get() const { return mTable ? mTable->get(*this) : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    // Set once, its object gone since: what a holder checks to react to the loss.
    bool expired() const { return mGeneration != 0 && !get(); }

    u32 index() const { return mIndex; }
    u32 generation() const { return mGeneration; }
    SlotTable<T>* table() const { return mTable; }

    friend bool operator==(const SlotHandle& a, const SlotHandle& b)
    {
        return a.mTable == b.mTable && a.mIndex == b.mIndex && a.mGeneration == b.mGeneration;
    }
    // Whether the handle reaches that object now (null: whether it reaches none).
    friend bool operator==(const SlotHandle& handle, const T* object) { return handle.get() == object; }

private:
    friend class SlotTable<T>;
    SlotTable<T>* mTable = nullptr;
    u32 mIndex = 0;
    u32 mGeneration = 0; // 0: the null handle
};

template <class T> class SlotTable {
public:
    SlotTable() = default;
    // Handles point at their table: it stays where it was made.
    SlotTable(const SlotTable&) = delete;
    SlotTable& operator=(const SlotTable&) = delete;
    ~SlotTable()
    {
        // Objects that outlive the table must not reach back into it.
        for (Slot& slot : mSlots)
            if (slot.object)
                *slot.own = SlotHandle<T>();
    }

    // The object's slot (a freed one first); the object keeps its handle. An object
    // is in one table at a time: it leaves the one it was in.
    SlotHandle<T> insert(T* object)
    {
        if (!object)
            return {};
        const SlotHandle<T> previous = object->slotHandle();
        if (SlotTable<T>* table = previous.table())
            table->remove(previous);
        u32 index;
        if (!mFree.empty()) {
            index = mFree.back();
            mFree.pop_back();
        } else {
            index = static_cast<u32>(mSlots.size());
            mSlots.push_back({});
        }
        Slot& slot = mSlots[index];
        slot.object = object;
        slot.own = &object->slotHandle();
        SlotHandle<T> handle;
        handle.mTable = this;
        handle.mIndex = index;
        handle.mGeneration = slot.generation;
        *slot.own = handle;
        ++mCount;
        return handle;
    }

    // Frees the handle's slot; a stale or foreign handle changes nothing.
    void remove(const SlotHandle<T>& handle)
    {
        if (!get(handle))
            return;
        const u32 index = handle.mIndex; // `handle` may be the object's own, cleared below
        Slot& slot = mSlots[index];
        SlotHandle<T>* own = slot.own;
        slot.object = nullptr;
        slot.own = nullptr;
        // 0 stays the null handle's generation.
        if (++slot.generation == 0)
            slot.generation = 1;
        mFree.push_back(index);
        *own = SlotHandle<T>();
        --mCount;
    }

    T* get(const SlotHandle<T>& handle) const
    {
        if (handle.mTable != this || handle.mIndex >= mSlots.size())
            return nullptr;
        const Slot& slot = mSlots[handle.mIndex];
        return slot.generation == handle.mGeneration ? slot.object : nullptr;
    }

    size_t size() const { return mCount; }

private:
    struct Slot {
        T* object = nullptr;
        SlotHandle<T>* own = nullptr; // the object's own handle, cleared when it leaves
        u32 generation = 1;
    };
    std::vector<Slot> mSlots;
    std::vector<u32> mFree;
    size_t mCount = 0;
};

// What an object of a slot table carries: its own handle, given up when it is
// destroyed, so a unit deleted without a word to its list still reads as gone.
template <class T> class SlotMember {
public:
    SlotMember() = default;
    // A copy is another object: it has no slot.
    SlotMember(const SlotMember&) {}
    SlotMember& operator=(const SlotMember&) { return *this; }
    ~SlotMember()
    {
        if (SlotTable<T>* table = mSlotHandle.table())
            table->remove(mSlotHandle);
    }

    SlotHandle<T>& slotHandle() { return mSlotHandle; }
    const SlotHandle<T>& slotHandle() const { return mSlotHandle; }

private:
    SlotHandle<T> mSlotHandle;
};
