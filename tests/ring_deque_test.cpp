/*
 * Checks RingDeque by running it beside a std::deque and by pinning down its growth, its memory
 * layout and its aliasing rules. Two helpers copy a ring into a vector, one through its iterators
 * and one through its runs, so that both views can be compared with the same expected list. The
 * first test compares after each operation. The later ones build small rings whose slots and
 * capacities can be worked out by hand, so they depend on the exact growth steps.
 */
#include "util/ring_deque.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace {

std::vector<int> contents(const RingDeque<int>& ring) {
    return {ring.begin(), ring.end()};
}

// Equals contents() only if the runs come in order from front to back and neither repeats nor
// misses an element.
std::vector<int> runsJoined(const RingDeque<int>& ring) {
    std::vector<int> joined;
    for (const auto run : ring.runs())
        joined.insert(joined.end(), run.begin(), run.end());
    return joined;
}

// Every operation, checked against std::deque as it goes: through growth with the front
// anywhere in the storage, and through wrapping round its end from either side.
TEST(RingDeque, BehavesAsADequeAtBothEnds) {
    enum Op { PushFront, PushBack, PopFront, PopBack };
    struct Case {
        const char* name;
        std::vector<Op> pattern;  // repeated
        int repeats;
    };
    // Each pattern pushes before it pops and pops no more than it pushed, so the size never falls
    // below the initial 7. A new case must keep to this, since front() and pop_front() on an empty
    // std::deque are undefined.
    const Case cases[] = {
        {"grows from the front", {PushFront}, 40},
        {"grows from the back", {PushBack}, 40},
        {"grows from both ends", {PushFront, PushBack, PushFront}, 30},
        {"travels forward, as a Tail does", {PushFront, PushFront, PopBack}, 60},
        {"travels backward", {PushBack, PushBack, PopFront}, 60},
        {"steady size wrapping round", {PushFront, PopBack}, 50},
        {"shrinks from both ends", {PushFront, PushBack, PushBack, PopFront, PopBack}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RingDeque<int> ring{1, 2, 3, 4, 5, 6, 7};
        std::deque<int> model{1, 2, 3, 4, 5, 6, 7};
        int next = 100;
        for (int r = 0; r < c.repeats; ++r) {
            for (const Op op : c.pattern) {
                switch (op) {
                    case PushFront:
                        // The comma operator runs left to right, so both containers get the same
                        // value before next moves on.
                        ring.push_front(next), model.push_front(next++);
                        break;
                    case PushBack:
                        ring.push_back(next), model.push_back(next++);
                        break;
                    case PopFront:
                        ring.pop_front(), model.pop_front();
                        break;
                    case PopBack:
                        ring.pop_back(), model.pop_back();
                        break;
                }
                const std::vector<int> expected(model.begin(), model.end());
                ASSERT_EQ(contents(ring), expected);
                ASSERT_EQ(runsJoined(ring), expected);
                ASSERT_EQ(ring.size(), model.size());
                ASSERT_EQ(ring.front(), model.front());
                ASSERT_EQ(ring.back(), model.back());
                for (std::size_t i = 0; i < model.size(); ++i)
                    ASSERT_EQ(ring[i], model[i]);
            }
        }
    }
}

TEST(RingDeque, GrowsByAnEighthAndThenAllocatesNoMore) {
    RingDeque<int> ring;
    EXPECT_EQ(ring.capacity(), 0u);
    std::vector<std::size_t> capacities;
    for (int i = 0; i < 160; ++i) {
        ring.push_front(i);
        // Notes a capacity only when it differs from the last, so each entry after the first is
        // one growth.
        if (capacities.empty() || capacities.back() != ring.capacity())
            capacities.push_back(ring.capacity());
    }
    // Each step adds an eighth, rounded down, but at least 8: 64 + 8 = 72, 72 + 9 = 81, 81 + 10 =
    // 91.
    const std::vector<std::size_t> expected = {8,  16, 24, 32,  40,  48,  56,  64,
                                               72, 81, 91, 102, 114, 128, 144, 162};
    EXPECT_EQ(capacities, expected);
    // A Tail at steady length: one in at the front, one out at the back, for ever.
    for (int i = 0; i < 10000; ++i) {
        // Pushing first takes the size to 161 for a moment, which still fits in 162.
        ring.push_front(i);
        ring.pop_back();
    }
    EXPECT_EQ(ring.capacity(), 162u);
    EXPECT_EQ(ring.size(), 160u);
    EXPECT_EQ(ring.front(), 9999);
    // The ring holds the last 160 values pushed, 9840 to 9999.
    EXPECT_EQ(ring.back(), 9840);
    // Emptying keeps the storage too.
    ring.clear();
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(ring.capacity(), 162u);
}

TEST(RingDeque, RunsAreContiguousAndSplitOnlyWhereTheElementsWrap) {
    RingDeque<int> ring;
    for (int i = 0; i < 8; ++i)
        ring.push_back(i);  // fills the first 8 slots exactly
    EXPECT_EQ(ring.runs()[0].size(), 8u);
    EXPECT_TRUE(ring.runs()[1].empty());
    // Two pops free slots 0 and 1; without them the next push would find the ring full and grow
    // instead of wrapping.
    ring.pop_front();
    ring.pop_front();
    ring.push_back(8);  // into slot 0: the elements now wrap
    const auto runs = ring.runs();
    EXPECT_EQ(std::vector<int>(runs[0].begin(), runs[0].end()),
              (std::vector<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(std::vector<int>(runs[1].begin(), runs[1].end()), (std::vector<int>{8}));
    // Comparing addresses shows that the runs view the ring's own storage and are no copies.
    EXPECT_EQ(runs[0].data(), &ring.front());
    EXPECT_EQ(runs[1].data(), &ring.back());
    // Writing through the runs writes the elements.
    for (const auto run : ring.runs())
        for (int& value : run)
            value *= 10;
    EXPECT_EQ(contents(ring), (std::vector<int>{20, 30, 40, 50, 60, 70, 80}));
}

TEST(RingDeque, AssignReplacesTheContentsAndIteratorsSuitTheStandardAlgorithms) {
    RingDeque<int> ring{9, 9, 9};
    ring.push_front(0);
    ring.assign({3, 1, 2});
    EXPECT_EQ(contents(ring), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(ring.end() - ring.begin(), 3);
    EXPECT_FALSE(std::is_sorted(ring.begin(), ring.end()));
    std::sort(ring.begin(), ring.end());
    EXPECT_EQ(contents(ring), (std::vector<int>{1, 2, 3}));
    const RingDeque<int>& constant = ring;
    EXPECT_EQ(*std::max_element(constant.begin(), constant.end()), 3);
    // Also checks that a mutable iterator converts to a const_iterator.
    RingDeque<int>::const_iterator it = ring.begin();
    EXPECT_EQ(it[2], 3);
    ring.assign({});
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(ring.begin(), ring.end());
}

TEST(RingDeque, AnElementPushedOntoAFullRingIsCopiedBeforeTheStorageMoves) {
    RingDeque<int> ring{1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(ring.size(), ring.capacity());
    // The argument refers into the storage that this push must replace, so its value 1 has to be
    // read before the old slots go.
    ring.push_back(ring.front());
    // Nine elements in 16 slots leave room for seven more, 10 to 16, so the push_front below also
    // meets a full ring.
    for (int i = 10; ring.size() < ring.capacity(); ++i)
        ring.push_back(i);
    ring.push_front(ring.back());
    EXPECT_EQ(contents(ring),
              (std::vector<int>{16, 1, 2, 3, 4, 5, 6, 7, 8, 1, 10, 11, 12, 13, 14, 15, 16}));
}

}  // namespace
