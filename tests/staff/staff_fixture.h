// SPDX-License-Identifier: GPL-3.0-or-later
// The staff on the headless screen, with the icons and fonts loaded and the
// global staff put back to its start-up state before every test.
#ifndef TESTS_STAFF_STAFF_FIXTURE_H
#define TESTS_STAFF_STAFF_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "staff/item_drawing.h"
#include "staff/staff_view.h"
#include "tests/support/melody_text.h"
#include "tests/support/headless_fixture.h"

class StaffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(support::headlessScreen(nullptr), grOk);
        support::resetStaff();
    }

    void TearDown() override { staff.setMelody(nullptr); }

    // Gives the staff the melody and draws it.
    void load(const std::string& s)
    {
        staff.setMelody(chainOf(s));
        staff.visible = 0;
        staff.activate();
    }

    std::string text() { return textOf(staff.first); }

    // A screen x inside the drawn item i.
    int xOf(unsigned i)
    {
        unsigned s = staff.wpl + staff.leftSP;
        for (unsigned k = 0; k < i; k++)
            s += staff.getIW(k);
        return int(s + 1);
    }

    // The whole screen, for comparing before and after.
    static std::vector<unsigned char> screen()
    {
        std::vector<unsigned char> v(imagesize(0, 0, 639, 349));
        getimage(0, 0, 639, 349, v.data());
        return v;
    }

    static void clearScreen()
    {
        setfillstyle(SOLID_FILL, WHITE);
        bar(0, 0, 639, 349);
    }
};

#endif
