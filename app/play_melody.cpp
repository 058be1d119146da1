// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/play_melody.h"

#include "platform/devices.h"
#include "staff/staff_view.h"
#include "toolkit/message_box.h"

// Starts playback on each call; the static flag, tested first, keeps the box to one a run.
void playMelody()
{
    static bool told = false;
    if (!told && sound_missing()) {
        told = true;
        G_message("No sound device: playback is silent.");
    }
    staff.play();
}
