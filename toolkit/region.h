// SPDX-License-Identifier: GPL-3.0-or-later
// Screen regions: closed rectangles with a handle, and fixed-capacity lists
// of them that answer which handle lies at a point (-1 for none).
#ifndef TOOLKIT_REGION_H
#define TOOLKIT_REGION_H

class regionObj {
public:
    short x1, y1, x2, y2;
    short name;

    regionObj(int x1, int y1, int x2, int y2, int name);

    int getHandle() const { return name; }
    int getX1() const { return x1; }
    int getX2() const { return x2; }
    int getY1() const { return y1; }
    int getY2() const { return y2; }

    int contains(int x, int y) const;
    int operator>(const regionObj& r) const; // reading order: lower, then further right
    int operator<(const int* p) const;       // p is an (x, y) pair
};

class regionList {
public:
    regionObj** regions;
    short maxRegions;
    short numR;

    explicit regionList(int n);
    ~regionList();
    regionList(const regionList&) = delete;
    regionList& operator=(const regionList&) = delete;

    int operator()(int x, int y) const;
    void add(int x1, int y1, int x2, int y2, int name);
    void add(regionObj& r);

private:
    unsigned char* owned; // one flag per entry: the list created that region
};

#endif
