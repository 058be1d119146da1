// The editor in a real window.  It takes no arguments.
#include "app/mus_main.h"
#include "platform/platform.h"

int main()
{
    // Without a display the text screens fall back to the terminal and the
    // start-up reports that graphics mode cannot be entered.
    platform_use_sdl();
    return melodeck_main();
}
