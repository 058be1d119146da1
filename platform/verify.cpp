#include "platform/verify.h"

#include <cstdio>

#include "platform/devices.h"

void verify(int v, const char* verifier, const char* file, unsigned line)
{
    if (v)
        return;
    nosound();
    std::printf("Internal error (%s) in line %u of %s\n", verifier, line, file);
    std::fflush(stdout);
    sys_abnormal_end();
}
