// The two device calls of the internal-error check, for builds without the
// device layer.
#include <cstdio>
#include <cstdlib>

#include "platform/devices.h"

void nosound() {}

void sys_abnormal_end()
{
    std::fflush(stdout);
    std::fputs("Abnormal program termination\n", stderr);
    std::_Exit(3);
}
