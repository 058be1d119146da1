// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program_icon.h"

#include <vector>

#include "toolkit/icon_art.h"

namespace {

// The design on a 64 x 64 grid: a rounded blue square, a white card with a
// black outline, and the eighth note's picture at twice its size on it.
const int CARD1 = 8, CARD2 = 56, CORNER = 12;

struct rgbaPx {
    unsigned char r, g, b, a;
};

const rgbaPx clear{0, 0, 0, 0}, blue{0, 0, 170, 255}, white{255, 255, 255, 255}, black{0, 0, 0, 255};

// The colour at grid point (gx, gy), 0 <= gx, gy < 64, given in 1/u steps.
rgbaPx design(double gx, double gy, const iconArt& note, int nx, int ny)
{
    // the rounded square
    double cx = gx < CORNER ? CORNER - gx : gx > 64 - CORNER ? gx - (64 - CORNER) : 0;
    double cy = gy < CORNER ? CORNER - gy : gy > 64 - CORNER ? gy - (64 - CORNER) : 0;
    if (cx * cx + cy * cy > CORNER * CORNER)
        return clear;
    if (gx < CARD1 || gx >= CARD2 || gy < CARD1 || gy >= CARD2)
        return blue;
    if (gx < CARD1 + 1 || gx >= CARD2 - 1 || gy < CARD1 + 1 || gy >= CARD2 - 1)
        return black;
    int ax = static_cast<int>((gx - nx) / 2), ay = static_cast<int>((gy - ny) / 2);
    if (gx >= nx && gy >= ny && ax < note.w && ay < note.h && note.rows[ay][ax] == '#')
        return black;
    return white;
}

} // namespace

int programIcon(int size, unsigned char* rgba)
{
    if (size <= 0 || size % 16)
        return 1;
    const iconArt note = art::icon(18, 23, 294, art::icon5);
    // the note's inked box, centred on the card
    int x1 = note.w, x2 = -1, y1 = note.h, y2 = -1;
    for (int y = 0; y < note.h; ++y)
        for (int x = 0; x < note.w; ++x)
            if (note.rows[y][x] == '#') {
                x1 = x < x1 ? x : x1;
                x2 = x > x2 ? x : x2;
                y1 = y < y1 ? y : y1;
                y2 = y > y2 ? y : y2;
            }
    int nx = 32 - (x2 - x1 + 1) - 2 * x1, ny = 32 - (y2 - y1 + 1) - 2 * y1;
    // Four by four samples a pixel, averaged with their alpha.
    const int S = 4;
    double step = 64.0 / (size * S);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < S; ++sy)
                for (int sx = 0; sx < S; ++sx) {
                    rgbaPx p = design(((x * S + sx) + 0.5) * step, ((y * S + sy) + 0.5) * step, note, nx, ny);
                    r += p.r * p.a;
                    g += p.g * p.a;
                    b += p.b * p.a;
                    a += p.a;
                }
            unsigned char* o = rgba + 4 * (static_cast<std::size_t>(y) * size + x);
            o[0] = static_cast<unsigned char>(a ? r / a + 0.5 : 0);
            o[1] = static_cast<unsigned char>(a ? g / a + 0.5 : 0);
            o[2] = static_cast<unsigned char>(a ? b / a + 0.5 : 0);
            o[3] = static_cast<unsigned char>(a / (S * S) + 0.5);
        }
    return 0;
}
