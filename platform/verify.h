// SPDX-License-Identifier: GPL-3.0-or-later
// The internal-error check: returns at once when v is not zero; otherwise it
// silences the speaker, prints "Internal error (%s) in line %u of %s\n" on
// standard output and ends the program abnormally (status 3).
//
// The check stands on nothing but the C library, so that the score model can
// use it without linking the screen or the devices: the speaker is silenced
// through verifySilence, which the devices set once they are linked in.
#ifndef PLATFORM_VERIFY_H
#define PLATFORM_VERIFY_H

void verify(int v, const char* verifier, const char* file, unsigned line);

// Ends the program abnormally: "Abnormal program termination" on standard
// error, after standard output is flushed; status 3.
[[noreturn]] void abnormalEnd();

// Silences the speaker before an internal error is reported; null while no
// speaker is linked in.
extern void (*verifySilence)();

// Each module defines VERIFY_MODULE as its own name, for example "MUSICLSS".
#define VERIFY(cond) verify((cond) ? 1 : 0, #cond, VERIFY_MODULE, __LINE__)

#endif
