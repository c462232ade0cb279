/*
 * Checks the random helpers, component clamping, HSV conversion, weighted choice and event queue
 * on exact values. The tests control chance in two ways: seedRandom restarts the sequence so that
 * a run can be replayed and compared, and makeNextValue fixes the coming draw so that a boundary
 * can be hit exactly. A draw lies in 0 to 32767 and becomes a fraction by division by 32768, which
 * the expected numbers rely on.
 */
#include "util/utils.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

#include "support/random_control.h"

namespace {

TEST(Random, GeneratorMatchesTheClassicRuntimeSequence) {
    // The C run-time's rand() after srand(1) begins 41, 18467, 6334, 26500, 19169.
    seedRandom(1);
    EXPECT_EQ(randomValue(), 41);
    EXPECT_EQ(randomValue(), 18467);
    EXPECT_EQ(randomValue(), 6334);
    EXPECT_EQ(randomValue(), 26500);
    EXPECT_EQ(randomValue(), 19169);
}

TEST(Random, UnitSpansZeroToJustBelowOne) {
    makeNextValue(0);
    EXPECT_EQ(randomUnit(), 0.0);
    makeNextValue(32767);
    // The largest draw gives 32767 / 32768, so scaling by a small count and truncating cannot
    // reach the count itself.
    EXPECT_EQ(randomUnit(), 0.999969482421875);
}

TEST(Random, IntExceptNeverReturnsTheExcludedValueAndIsUniform) {
    seedRandom(7);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(randomIntExcept(0, 1, 0), 1);
    std::map<int, int> counts;
    for (int i = 0; i < 30000; ++i) ++counts[randomIntExcept(2, 5, 3)];
    EXPECT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts.count(3), 0u);
    // 30000 draws over three allowed values give about 10000 each. The standard deviation is near
    // 82, so 400 leaves wide room, yet giving the share of 3 to a neighbour would fail.
    for (int v : {2, 4, 5}) EXPECT_NEAR(counts[v], 10000, 400) << v;
}

TEST(Random, IntExceptOutsideTheRangeDrawsExactlyOnce) {
    seedRandom(99);
    const int first = randomIntExcept(0, 3, 7);
    // The value after the call shows how far the sequence moved. The replay takes one randomUnit
    // and must then meet the same value, so a second hidden draw would be noticed.
    const int next = randomValue();
    seedRandom(99);
    EXPECT_EQ(first, static_cast<int>(randomUnit() * 4));
    EXPECT_EQ(randomValue(), next);
}

TEST(RandomDeathTest, IntExceptWithAnEmptyChoiceStopsTheProgram) {
    // The range 4 to 4 is refused even though the excluded 0 is not in it: the bounds alone
    // decide.
    EXPECT_DEATH(randomIntExcept(4, 4, 0), "lo != hi");
}

TEST(Clamp, ComponentsAreLimitedPerAxis) {
    struct Case {
        Vec3 in;
        double limit;
        Vec3 out;
    };
    const Case cases[] = {
        {{5, -7, 2}, 3, {3, -3, 2}},
        {{5, -7, 2}, 0, {0, 0, 0}},
        {{3, -3, 3}, 3, {3, -3, 3}},
    };
    for (const Case& c : cases) {
        Vec3 v = c.in;
        clampComponents(v, c.limit);
        EXPECT_EQ(v, c.out);
    }
    // NaN must pass through unchanged while the other axes are still limited. It needs isnan,
    // because NaN compares unequal even to itself.
    Vec3 v{std::nan(""), 10, -10};
    clampComponents(v, 1);
    EXPECT_TRUE(std::isnan(v.x));
    EXPECT_EQ(v.y, 1);
    EXPECT_EQ(v.z, -1);
}

TEST(Colour, HueTableAtFullSaturation) {
    struct Case {
        float hue;
        Rgba rgb;
    };
    // Multiples of 60 are the sector edges, and 360 must wrap to the same red as 0. Hue 30 lies
    // halfway through the first sector, so green is 0.5.
    const Case cases[] = {
        {0, {1, 0, 0, 0.5f}},   {360, {1, 0, 0, 0.5f}}, {60, {1, 1, 0, 0.5f}},
        {120, {0, 1, 0, 0.5f}}, {180, {0, 1, 1, 0.5f}}, {240, {0, 0, 1, 0.5f}},
        {300, {1, 0, 1, 0.5f}}, {30, {1, 0.5f, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        const Rgba out = hsvToRgb({c.hue, 1, 1, 0.5f});
        EXPECT_FLOAT_EQ(out.red, c.rgb.red) << c.hue;
        EXPECT_FLOAT_EQ(out.green, c.rgb.green) << c.hue;
        EXPECT_FLOAT_EQ(out.blue, c.rgb.blue) << c.hue;
        EXPECT_EQ(out.alpha, 0.5f);
    }
}

TEST(Colour, TinySaturationIsGrey) {
    for (float hue : {0.0f, 100.0f, 250.0f}) {
        const Rgba out = hsvToRgb({hue, 0.0000005f, 0.7f, 0.25f});
        EXPECT_EQ(out, (Rgba{0.7f, 0.7f, 0.7f, 0.25f}));
    }
    // Just above the threshold the hue shows.
    EXPECT_NE(hsvToRgb({120, 0.00001f, 1, 1}).green, hsvToRgb({120, 0.00001f, 1, 1}).red);
}

TEST(Colour, PartialSaturationAndValue) {
    const Rgba out = hsvToRgb({90, 0.5f, 0.8f, 1});
    EXPECT_FLOAT_EQ(out.red, 0.6f);  // q = v (1 - s f) with f = 0.5
    EXPECT_FLOAT_EQ(out.green, 0.8f);
    // The lowest component is v (1 - s) = 0.8 x 0.5 = 0.4.
    EXPECT_FLOAT_EQ(out.blue, 0.4f);
}

// Keys follow the position in the list, from 0, so a test can read the chosen key as an index into
// its weights.
WeightedTable table(std::initializer_list<double> weights) {
    WeightedTable t;
    int key = 0;
    for (double w : weights) t.append(key++, w);
    return t;
}

TEST(WeightedTable, ChoosesByCumulativeWeight) {
    // The total is 10 and the target is value / 32768 x 10. Draw 16383 gives just under 5 and
    // stays with key 1; 16384 gives exactly 5 and moves to key 3. Draw 0 shows that a leading zero
    // weight is skipped.
    const WeightedTable t = table({0, 5, 0, 5});
    for (int value : {0, 16383}) {
        makeNextValue(value);
        EXPECT_EQ(t.choose(), 1) << value;
    }
    for (int value : {16384, 32767}) {
        makeNextValue(value);
        EXPECT_EQ(t.choose(), 3) << value;
    }
}

TEST(WeightedTable, TargetEqualToABoundaryGoesToTheNextKey) {
    // With a total of 128, u = 10/128 is exact and the target is exactly 10.
    const WeightedTable p = table({10, 118});
    makeNextValue(2560);
    EXPECT_EQ(p.choose(), 1);
    makeNextValue(2559);
    EXPECT_EQ(p.choose(), 0);
}

TEST(WeightedTable, DefaultBaitWeights) {
    // After the two changes the running sums are 10, 30, 40, 50, 60, 75, 85, 95. Draw 3449 gives
    // 9.9992 and 3450 gives 10.002, on either side of the first sum; 29300 gives 84.95 and 29319
    // gives 85.0008, around the last but one.
    WeightedTable t = table({10, 10, 10, 10, 10, 10, 10, 10});
    t.setWeight(1, 20);
    t.setWeight(5, 15);
    ASSERT_EQ(t.total(), 95);
    struct Case {
        int value;
        int key;
    };
    // value / 32768 x 95 is the target.
    for (const Case& c : {Case{0, 0}, Case{3449, 0}, Case{3450, 1}, Case{29319, 7},
                          Case{32767, 7}, Case{29300, 6}}) {
        makeNextValue(c.value);
        EXPECT_EQ(t.choose(), c.key) << c.value;
    }
}

TEST(WeightedTable, EmptyOrZeroTablesYieldMinusOneAndStillDraw) {
    for (const WeightedTable& t : {WeightedTable{}, table({0, 0, 0})}) {
        // The second value after the seed must follow choose(), which proves that a fruitless
        // choice still uses one draw and later random results do not shift.
        seedRandom(5);
        EXPECT_EQ(t.choose(), -1);
        const int afterOne = randomValue();
        seedRandom(5);
        randomValue();
        EXPECT_EQ(randomValue(), afterOne);
    }
    WeightedTable t = table({3, 4});
    t.clear();
    EXPECT_EQ(t.total(), 0);
    EXPECT_EQ(t.choose(), -1);
}

TEST(WeightedTable, SetWeightKeepsTheTotal) {
    WeightedTable t = table({1, 2});
    t.setWeight(1, 2);
    EXPECT_EQ(t.total(), 3);
    // Key 9 is not in the table, so setWeight appends it and the total grows from 3 to 7.
    t.setWeight(9, 4);
    EXPECT_EQ(t.total(), 7);
    ASSERT_EQ(t.entries().size(), 3u);
    EXPECT_EQ(t.entries()[2].key, 9);
    t.append(0, 5);  // a duplicate key: setWeight changes only the first
    t.setWeight(0, 0);
    EXPECT_EQ(t.entries()[0].weight, 0);
    EXPECT_EQ(t.entries()[3].weight, 5);
    // 7 + 5 for the duplicate - 1 for the first entry of key 0 = 11.
    EXPECT_EQ(t.total(), 11);
}

TEST(EventQueue, OrdersByDueTimeAndKeepsSchedulingOrderForTies) {
    EventQueue q;
    q.schedule('a', 5.0);
    q.schedule('b', 3.0);
    q.schedule('c', 5.0);
    q.schedule('d', 1.0);
    // With so late a time isDue serves as a test for a queue that is not empty, and the letters
    // record the order of removal.
    std::string order;
    while (q.isDue(1e9)) order += static_cast<char>(q.popFront());
    EXPECT_EQ(order, "dbac");
}

TEST(EventQueue, DueOnlyAtOrAfterTheFrontTime) {
    EventQueue q;
    // An empty queue is not due at any time, however late, so isDue can guard popFront.
    EXPECT_FALSE(q.isDue(1e300));
    q.schedule(1, 5.0);
    EXPECT_FALSE(q.isDue(4.999));
    EXPECT_TRUE(q.isDue(5.0));
    q.clear();
    EXPECT_FALSE(q.isDue(5.0));
}

}  // namespace
