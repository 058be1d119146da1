// The internal-error check: returns at once when v is not zero; otherwise it
// silences the speaker, prints "Internal error (%s) in line %u of %s\n" on
// standard output and ends the program abnormally (status 3).
#ifndef PLATFORM_VERIFY_H
#define PLATFORM_VERIFY_H

void verify(int v, const char* verifier, const char* file, unsigned line);

// Each module defines VERIFY_MODULE as its own name, for example "MUSICLSS".
#define VERIFY(cond) verify((cond) ? 1 : 0, #cond, VERIFY_MODULE, __LINE__)

#endif
