// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/region.h"

#include <new>

// Holds named rectangles and finds the one under a point. The constructor sorts the corners, which
// contains relies on, and points on the edges count as inside. A regionList tries its entries in
// the order they were added, so where two overlap the earlier one answers. Once the list is full,
// further additions are dropped silently.
regionObj::regionObj(int ax1, int ay1, int ax2, int ay2, int aname)
    : x1((short)ax1), y1((short)ay1), x2((short)ax2), y2((short)ay2), name((short)aname)
{
    if (x1 > x2) {
        short t = x1;
        x1 = x2;
        x2 = t;
    }
    if (y1 > y2) {
        short t = y1;
        y1 = y2;
        y2 = t;
    }
}

int regionObj::contains(int x, int y) const
{
    return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}

int regionObj::operator>(const regionObj& r) const
{
    if (y1 != r.y1)
        return y1 > r.y1;
    return x1 > r.x1;
}

int regionObj::operator<(const int* p) const
{
    // p is an x, y pair; rows compare first, then columns, as in operator>.
    if (y1 != p[1])
        return y1 < p[1];
    return x1 < p[0];
}

regionList::regionList(int n) : regions(nullptr), maxRegions((short)n), numR(0), owned(nullptr)
{
    // Under memory pressure the list settles for fewer entries.
    while (maxRegions > 0) {
        regions = new (std::nothrow) regionObj*[maxRegions];
        if (regions) {
            owned = new (std::nothrow) unsigned char[maxRegions];
            if (owned)
                break;
            // The two arrays are kept together or not at all, so an entry in one has its mark in
            // the other.
            delete[] regions;
            regions = nullptr;
        }
        maxRegions--;
    }
    if (maxRegions < 0)
        maxRegions = 0;
    numR = 0;
}

regionList::~regionList()
{
    for (int i = 0; i < numR; i++)
        if (owned[i])
            delete regions[i];
    delete[] regions;
    delete[] owned;
}

int regionList::operator()(int x, int y) const
{
    for (int i = 0; i < numR; i++)
        if (regions[i]->contains(x, y))
            return regions[i]->getHandle();
    return -1;
}

void regionList::add(int ax1, int ay1, int ax2, int ay2, int aname)
{
    if (numR >= maxRegions)
        return;
    regionObj* r = new (std::nothrow) regionObj(ax1, ay1, ax2, ay2, aname);
    if (!r)
        return;
    regions[numR] = r;
    owned[numR] = 1;
    numR++;
}

void regionList::add(regionObj& r)
{
    if (numR >= maxRegions)
        return;
    // The caller's object is kept by address, not copied, so it must outlive its use in the list;
    // the 0 in owned keeps the destructor from deleting it.
    regions[numR] = &r;
    owned[numR] = 0;
    numR++;
}
