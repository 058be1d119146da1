// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "toolkit/region.h"

namespace {

// Covers rectangles with an id and the fixed-capacity list that maps a point to the id of the
// region under it. Regions sort their corners when built and include their edges, which makes
// neighbours that share a column overlap there. The list settles such overlaps by the order of
// adding and answers -1 for a miss.
TEST(RegionTest, EdgesAndCornersAreInside)
{
    regionObj r(16, 195, 42, 215, 3);
    struct { int x, y, in; } cases[] = {
        {16, 195, 1}, {42, 215, 1}, {42, 195, 1}, {16, 215, 1}, {30, 205, 1},
        {43, 200, 0}, {15, 200, 0}, {30, 194, 0}, {30, 216, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(r.contains(c.x, c.y), c.in) << c.x << "," << c.y;
}

TEST(RegionTest, CornersInAnyOrderAndNegativeCoordinates)
{
    regionObj r(10, 20, 5, 8, 1);
    EXPECT_EQ(r.getX1(), 5);
    EXPECT_EQ(r.getX2(), 10);
    EXPECT_EQ(r.getY1(), 8);
    EXPECT_EQ(r.getY2(), 20);
    regionObj n(-3, 4, -10, -6, 2);
    // The corners were given in reverse, and the signs must survive: a point at x = 3 is not taken
    // for -3.
    EXPECT_TRUE(n.contains(-10, -6));
    EXPECT_TRUE(n.contains(-3, 4));
    EXPECT_FALSE(n.contains(-2, 0));
    EXPECT_FALSE(n.contains(3, 0));
}

TEST(RegionTest, ReadingOrder)
{
    regionObj a(50, 30, 60, 40, 0), b(20, 30, 30, 40, 0), c(10, 10, 20, 20, 0);
    EXPECT_TRUE(a > b);   // same top: further right
    EXPECT_FALSE(b > a);
    EXPECT_TRUE(a > c);   // lower
    EXPECT_FALSE(c > a);
    // A point is given as {x, y}. The top edge is compared first, and the left edge matters just
    // on a tie: 99 is before 100, 100 is not.
    int p[2] = {100, 40};
    EXPECT_TRUE(regionObj(200, 30, 210, 35, 0) < p);   // top above the point
    EXPECT_TRUE(regionObj(99, 40, 120, 50, 0) < p);    // same top, left of it
    EXPECT_FALSE(regionObj(100, 40, 120, 50, 0) < p);
    EXPECT_FALSE(regionObj(0, 41, 10, 50, 0) < p);
}

TEST(RegionListTest, FirstAddedWinsAndMissIsMinusOne)
{
    regionList l(3);
    l.add(0, 0, 23, 10, 7);
    l.add(23, 0, 40, 10, 8);
    regionObj outside(100, 100, 110, 110, 9);
    l.add(outside);
    // Column 23 lies in both of the first two regions and yields 7, the id added first.
    struct { int x, y, h; } cases[] = {
        {23, 5, 7}, {22, 5, 7}, {24, 5, 8}, {40, 10, 8}, {105, 105, 9},
        {41, 5, -1}, {23, 11, -1}, {-1, 0, -1},
    };
    for (auto& c : cases)
        EXPECT_EQ(l(c.x, c.y), c.h) << c.x << "," << c.y;
}

TEST(RegionListTest, AddsBeyondCapacityAreIgnored)
{
    // Declared before the list, so it is still alive when the list is destroyed.
    regionObj kept(0, 0, 5, 5, 4);
    regionList l(2);
    l.add(kept);   // stays the caller's
    l.add(10, 10, 20, 20, 5);
    l.add(30, 30, 40, 40, 6);
    regionObj late(50, 50, 60, 60, 7);
    l.add(late);
    // Both forms of add were tried on the full list: it did not grow, and the count stayed at 2.
    EXPECT_EQ(l.maxRegions, 2);
    EXPECT_EQ(l.numR, 2);
    EXPECT_EQ(l(3, 3), 4);
    EXPECT_EQ(l(15, 15), 5);
    EXPECT_EQ(l(35, 35), -1);
    EXPECT_EQ(l(55, 55), -1);
}

TEST(RegionListTest, EmptyAndZeroCapacityListsFindNothing)
{
    regionList empty(4);
    EXPECT_EQ(empty(0, 0), -1);
    regionList none(0);
    // With no capacity even the first add is dropped, so the lookup finds nothing.
    none.add(0, 0, 10, 10, 1);
    EXPECT_EQ(none.numR, 0);
    EXPECT_EQ(none(5, 5), -1);
}

} // namespace
