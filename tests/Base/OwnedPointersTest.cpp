/*
 * Checks a list that owns the pointers it holds and destroys them through its deleter type. Each
 * way an element leaves is covered: clear, the list's destruction, eraseIf, erase, release and
 * move assignment. The deleter records each element it destroys and whether the list it watches
 * still held that element at that moment. That shows the order of deletion and whether an element
 * was taken off the list before it died.
 */
#include "Core/Base/OwnedPointers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Declared ahead because the deleter and the list alias refer to Item before its definition.
struct Item;

// Not `delete`: shows that every way out of the list takes the list's own deleter.
struct LedgerDeleter {
    void operator()(Item* item) const;
};

using Items = OwnedPointers<Item, LedgerDeleter>;

// Each element notes, as it goes, its name and whether the watched list still held it.
struct Ledger {
    std::vector<std::string> gone;
    const Items* watched = nullptr;
};

struct Item {
    std::string name;
    Ledger* ledger;
    bool done = false;
};

void LedgerDeleter::operator()(Item* item) const
{
    // With no watched list set, every entry gets "-", so only the tests that set watched say
    // anything about listing.
    const bool listed = item->ledger->watched && item->ledger->watched->contains(item);
    item->ledger->gone.push_back(item->name + (listed ? "+" : "-"));
    delete item;
}

void Fill(Items& items, Ledger& ledger, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        items.push_back(new Item{name, &ledger});
}

std::vector<std::string> Names(const Items& items)
{
    std::vector<std::string> names;
    for (const Item* item : items)
        names.push_back(item->name);
    return names;
}

} // namespace

TEST(OwnedPointers, ClearAndDeathUseTheDeleterFrontToBackWhileListed)
{
    Ledger ledger;
    {
        Items items;
        ledger.watched = &items;
        Fill(items, ledger, {"a", "b", "c"});
        items.clear();
        EXPECT_TRUE(items.empty());
        // Clear deletes from front to back and leaves each element listed until its own turn.
        EXPECT_EQ(ledger.gone, (std::vector<std::string>{"a+", "b+", "c+"}));
        Fill(items, ledger, {"d"});
        ledger.gone.clear();
    }
    EXPECT_EQ(ledger.gone, (std::vector<std::string>{"d+"})) << "what is left goes with the list";
}

TEST(OwnedPointers, EraseIfDeletesTheChosenAndKeepsTheOrder)
{
    Ledger ledger;
    Items items;
    Fill(items, ledger, {"a", "b", "c", "d", "e"});
    std::vector<std::string> asked;
    const std::size_t erased = items.eraseIf([&](Item* item) {
        asked.push_back(item->name);
        if (item->name == "b")
            items.push_back(new Item{"late", &ledger, true}); // added while pruning
        return item->done || item->name == "b" || item->name == "d";
    });
    EXPECT_EQ(erased, 3u);
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "b", "c", "d", "e", "late"}))
        << "the added one is asked too";
    EXPECT_EQ(Names(items), (std::vector<std::string>{"a", "c", "e"}));
    EXPECT_EQ(ledger.gone, (std::vector<std::string>{"b-", "d-", "late-"}));
    // When nothing is chosen, eraseIf returns 0 and deletes nothing.
    EXPECT_EQ(items.eraseIf([](const Item*) { return false; }), 0u);
}

TEST(OwnedPointers, EraseAndReleaseTakeOneOffTheListFirst)
{
    Ledger ledger;
    Items items;
    ledger.watched = &items;
    Fill(items, ledger, {"a", "b", "c"});
    Item* b = items[1];
    EXPECT_TRUE(items.erase(b));
    // The watched list no longer contains b when the deleter runs, so erase takes it off the list
    // before deleting it.
    EXPECT_EQ(ledger.gone, (std::vector<std::string>{"b-"})) << "unlisted before it goes";

    Item* a = items.front();
    {
        // The returned owner holds a apart from the list and deletes it through the same deleter
        // when this block ends.
        Items::Owned taken = items.release(a);
        ASSERT_EQ(taken.get(), a);
        EXPECT_EQ(Names(items), (std::vector<std::string>{"c"}));
        EXPECT_EQ(ledger.gone.size(), 1u) << "released, not deleted";
    }
    EXPECT_EQ(ledger.gone.back(), "a-") << "the released one still dies through the deleter";

    // The stranger lives on the stack and is not in the list, so erase and release must fail and
    // must not pass it to the deleter.
    Item stranger{"x", &ledger};
    EXPECT_FALSE(items.erase(&stranger));
    EXPECT_EQ(items.release(&stranger), nullptr);
    EXPECT_EQ(items.size(), 1u);
    items.clear();
}

TEST(OwnedPointers, MovesHandOverEveryElementOnce)
{
    Ledger ledger;
    Items first;
    Fill(first, ledger, {"a", "b"});
    Items second = std::move(first);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(Names(second), (std::vector<std::string>{"a", "b"}));

    Items third;
    Fill(third, ledger, {"c"});
    third = std::move(second);
    // Move assignment deletes the target's own element c before taking over a and b.
    EXPECT_EQ(ledger.gone, (std::vector<std::string>{"c-"})) << "an assigned list lets its own go first";
    EXPECT_EQ(Names(third), (std::vector<std::string>{"a", "b"}));

    Items fourth;
    Fill(fourth, ledger, {"d"});
    // Append moves every element of the source to the end of this list and leaves the source
    // empty.
    fourth.append(std::move(third));
    EXPECT_TRUE(third.empty());
    EXPECT_EQ(Names(fourth), (std::vector<std::string>{"d", "a", "b"}));

    fourth.stableSort([](const Item* x, const Item* y) { return x->name < y->name; });
    EXPECT_EQ(Names(fourth), (std::vector<std::string>{"a", "b", "d"}));
    ledger.gone.clear();
    fourth.clear();
    // After the moves, the append and the sort, clear deletes each of the three remaining elements
    // once.
    EXPECT_EQ(ledger.gone.size(), 3u) << "each element went exactly once";
}
