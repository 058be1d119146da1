// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/verify.h"

#include <cstdio>
#include <cstdlib>

// A failed check runs the optional hook, prints its message and leaves through abnormalEnd; a
// passing one has no effect.
void (*verifySilence)() = nullptr;

void abnormalEnd()
{
    std::fflush(stdout);
    std::fputs("Abnormal program termination\n", stderr);
    std::fflush(stderr);
    // _Exit skips atexit handlers and static destructors, so both streams are flushed beforehand.
    std::_Exit(3);
}

void verify(int v, const char* verifier, const char* file, unsigned line)
{
    if (v)
        return;
    if (verifySilence)
        verifySilence();
    std::printf("Internal error (%s) in line %u of %s\n", verifier, line, file);
    std::fflush(stdout);
    abnormalEnd();
}
