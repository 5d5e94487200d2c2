// Random numbers: ranges, and runs that replay from their seeds.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/win.h"
#include "core/random.h"

// Checks that random numbers keep within inclusive bounds and repeat when reseeded. RandomRange
// and the CRandom class are seeded separately, through plat::srand and RandomSetSeed.
// CRandom::Range takes its bounds in either order.
TEST(Random, RangesStayInsideTheirBounds) {
    plat::srand(1);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) {
        int v = RandomRange(0, 7);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 7);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 8u);

    RandomSetSeed(12345);
    CRandom r;
    for (int i = 0; i < 50; ++i) EXPECT_EQ(r.Range(5, 5), 5);
    for (int i = 0; i < 200; ++i) {
        int v = r.Range(10, -3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 10);
    }
}

TEST(Random, RunsReplayFromTheSeeds) {
    auto run = [] {
        // Both seeds are set inside the lambda, so the second run starts from the same state as
        // the first.
        RandomSetSeed(777);
        plat::srand(42);
        CRandom r;
        std::vector<int> v;
        for (int i = 0; i < 20; ++i) v.push_back(r.Range(1000000, 0));
        for (int i = 0; i < 20; ++i) v.push_back(RandomRange(0, 1000000));
        return v;
    };
    EXPECT_EQ(run(), run());
}

TEST(Random, EveryRangeCallRestartsFromAnAdvancedSeed) {
    RandomSetSeed(5);
    CRandom r;
    int a = r.Range(1 << 30, 0);
    int b = r.Range(1 << 30, 0);
    EXPECT_NE(a, b);  // same millisecond, different seed

    // The noise stays inside (-1, 1] and follows its documented hash.
    RandomSetSeed(0);
    double n = RandomNoise();
    // With seed 0 the mask changes nothing, as 1376312589 is below 2^31, and the result is about
    // -0.28. The call also moves the seed from 0 to 1.
    EXPECT_DOUBLE_EQ(n, 1.0 - double(1376312589u & 0x7FFFFFFFu) / 1073741824.0);
    EXPECT_EQ(RandomGetSeed(), 1u);
}
