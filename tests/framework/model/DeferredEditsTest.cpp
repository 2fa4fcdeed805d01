// ccDeferredEdits: edits asked for during a walk wait for the outermost walk's end, in order, and
// nested walks, a throwing callback and edits made while the queue is applied all stay safe.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/model/base/ccDeferredEdits.h"

using fw::ccDeferredEdits;

namespace {

// A small list owner as the dispatchers are: a removal hides the item at once, so the walk skips
// it, and the list itself changes only when the outermost walk has ended.
class Roster {
public:
    struct Edit {
        bool add;
        int id;
    };
    struct Item {
        int id;
        bool removed;
    };

    explicit Roster(std::vector<int> ids) {
        for (int id : ids) items.push_back(Item{id, false});
    }

    void add(int id) {
        if (!edits.defer(Edit{true, id})) items.push_back(Item{id, false});
    }
    void remove(int id) {
        for (Item& item : items)
            if (item.id == id) item.removed = true;
        if (!edits.defer(Edit{false, id}))
            items.erase(
                std::remove_if(items.begin(), items.end(), [id](const Item& i) { return i.id == id; }),
                items.end());
    }
    /// Calls visit(id, depth) for each item still registered; depth counts nested walks from 1.
    template <typename Visit>
    void walk(Visit visit) {
        ++depth;
        edits.walk(
            [&] {
                for (size_t i = 0; i < items.size(); ++i)
                    if (!items[i].removed) visit(items[i].id, depth);
            },
            [this] {
                ++flushes;
                for (const Edit& e : edits.take()) e.add ? add(e.id) : remove(e.id);
            });
        --depth;
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const Item& item : items) out.push_back(item.id);
        return out;
    }

    ccDeferredEdits<Edit> edits;
    std::vector<Item> items;
    int depth = 0;
    int flushes = 0;
};

// What a visit of item `at` (in the outermost walk) does to the roster.
struct Step {
    int at;
    enum { Add, Remove, Nest } op;
    int id;  // Add / Remove: the item; Nest: unused
};

struct Case {
    const char* name;
    std::vector<int> start;
    std::vector<Step> steps;
    std::string visits;  // "id" per visit, "(" and ")" around a nested walk
    std::vector<int> after;
};

TEST(DeferredEditsTest, EditsDuringAWalkWaitForTheOutermostWalkAndKeepTheirOrder) {
    const Case cases[] = {
        {"add during a walk runs after it", {1, 2}, {{1, Step::Add, 3}}, "12", {1, 2, 3}},
        {"remove of a later item skips it", {1, 2, 3}, {{1, Step::Remove, 2}}, "13", {1, 3}},
        {"remove of the item visited now", {1, 2, 3}, {{2, Step::Remove, 2}}, "123", {1, 3}},
        {"add then remove keeps the order asked", {1}, {{1, Step::Add, 2}, {1, Step::Remove, 2}}, "1", {1}},
        {"remove then add comes back last",
         {1, 2, 3},
         {{1, Step::Remove, 2}, {1, Step::Add, 2}},
         "13",
         {1, 3, 2}},
        {"nested walk sees removals but not adds",
         {1, 2, 3},
         {{1, Step::Remove, 3}, {1, Step::Add, 4}, {2, Step::Nest, 0}},
         "12(12)",
         {1, 2, 4}},
        {"edits inside a nested walk wait for the outer one",
         {1, 2},
         {{1, Step::Nest, 0}, {2, Step::Remove, 1}},
         "1(12)2",
         {2}},
    };
    for (const Case& c : cases) {
        Roster roster(c.start);
        std::string visits;
        int nestedWalkSize = -1;
        roster.walk([&](int id, int depth) {
            visits += std::to_string(id);
            if (depth > 1) return;
            for (const Step& s : c.steps) {
                if (s.at != id) continue;
                if (s.op == Step::Add) roster.add(s.id);
                if (s.op == Step::Remove) roster.remove(s.id);
                if (s.op == Step::Nest) {
                    visits += "(";
                    roster.walk([&](int nestedId, int) { visits += std::to_string(nestedId); });
                    visits += ")";
                    nestedWalkSize = int(roster.items.size());
                }
            }
        });
        EXPECT_EQ(visits, c.visits) << c.name;
        EXPECT_EQ(roster.ids(), c.after) << c.name;
        EXPECT_EQ(roster.flushes, 1) << c.name << ": only the outermost walk flushes";
        if (nestedWalkSize >= 0) {
            EXPECT_EQ(nestedWalkSize, int(c.start.size())) << c.name << ": list moved";
        }
        EXPECT_FALSE(roster.edits.isWalking()) << c.name;
    }
}

TEST(DeferredEditsTest, AThrowingWalkStillAppliesItsEditsAndEndsTheWalk) {
    Roster roster({1, 2});
    EXPECT_THROW(roster.walk([&](int id, int) {
        roster.add(3);
        if (id == 1) throw std::runtime_error("callback failed");
    }),
                 std::runtime_error);
    EXPECT_FALSE(roster.edits.isWalking());
    EXPECT_EQ(roster.ids(), (std::vector<int>{1, 2, 3}));
    roster.add(4);
    EXPECT_EQ(roster.ids(), (std::vector<int>{1, 2, 3, 4})) << "edits after the walk apply at once";
}

TEST(DeferredEditsTest, AWalkStartedByTheFlushIsOutermostAndFlushesItself) {
    bool reentered = false;
    ccDeferredEdits<> bare;
    int sweeps = 0;
    // The flush runs outside any walk: a walk it starts is outermost again and flushes by itself.
    bare.walk(
        [&] {
            bare.walk([] {}, [&] { ++sweeps; });
            EXPECT_EQ(sweeps, 0) << "an inner walk must not flush";
        },
        [&] {
            ++sweeps;
            EXPECT_FALSE(bare.isWalking());
            bare.walk([&] { reentered = bare.isWalking(); }, [&] { ++sweeps; });
        });
    EXPECT_TRUE(reentered);
    EXPECT_EQ(sweeps, 2);
}

}  // namespace
