// SPDX-License-Identifier: GPL-3.0-or-later
// Laying the melody out again once edits have scattered it.
#include "app/melody_layout.h"

#include "app/entry_point.h"
#include "app/undo.h"
#include "score/chain_layout.h"
#include "staff/staff_view.h"

void melodyKeepInOrder()
{
    // Only a changed melody is looked at.
    static unsigned long seen = 0;
    unsigned long v = undoMelodyVersion();
    if (v == seen)
        return;
    seen = v;
    if (!chainScattered(staff.first))
        return;
    musicItem** after;
    musicItem** tie;
    entryItems(after, tie);
    musicItem** const follow[] = {&staff.cur, &staff.placed, after, tie};
    staff.first = relayChain(staff.first, follow, sizeof follow / sizeof follow[0]);
}
