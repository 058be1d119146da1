// The SDL2 backend (window, input, sound).
#include "platform/platform.h"

int platform_use_sdl()
{
    return 1;
}
