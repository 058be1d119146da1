// SPDX-License-Identifier: GPL-3.0-or-later
// The chain's layout in memory.  Items are made in the order in which they
// are made (score/item_pool.h), so a melody built item after item lies in
// reading order; items placed one at a time here and there by later edits
// lie wherever the pool stood then, and a walk misses the caches at each of
// them.  Once many do, the chain is laid out again: copied into fresh memory
// in reading order, item by item.
#ifndef SCORE_CHAIN_LAYOUT_H
#define SCORE_CHAIN_LAYOUT_H

#include "score/items.h"

// Whether a walk from first leaves the memory block of the item before at
// more than one step in eight, on a chain long enough for it to matter.
bool chainScattered(musicItem* first);

// The chain from first laid out again in reading order: every item copied,
// the bar lines' back links carried over, the old items destroyed.  Each of
// the n pointers in follow that points at an item of the chain is moved to
// its copy.  Returns the new first item; when memory runs out the chain is
// left as it was and first is returned.
musicItem* relayChain(musicItem* first, musicItem** const follow[], unsigned n);

#endif
