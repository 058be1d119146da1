// SPDX-License-Identifier: GPL-3.0-or-later
// A press on the staff's scroll bar: in the trough on either side of the
// thumb the window moves by its width that way; on the thumb, the window
// follows the pointer while the button is held.
#ifndef APP_SCROLL_BAR_PRESS_H
#define APP_SCROLL_BAR_PRESS_H

// Serves a press at screen x on the scroll bar (when it is shown).
void scrollBarPress(int x);

#endif
