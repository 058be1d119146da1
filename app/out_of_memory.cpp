// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's answer to memory that runs out: see out_of_memory.h.
#include "app/out_of_memory.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include <unistd.h>

#include "app/undo.h"
#include "app/unsaved_work.h"

namespace {

int mayFail = 0;

// Held from start-up, and given back when memory is out for good, so that
// the copy can be written.
void* reserve = nullptr;
constexpr std::size_t RESERVE_BYTES = 4u << 20;

void say(const char* a, const char* b = "", const char* c = "")
{
    for (const char* s : {a, b, c})
        if (*s && ::write(STDERR_FILENO, s, std::strlen(s)) < 0)
            return;
}

void onNoMemory()
{
    // A work that can fail fails, the history kept whole; anything else
    // first has the history's oldest steps, and tries again.  (Built
    // without exceptions, as in the web page, no work can fail half-way:
    // each is treated as anything else.)
#if __cpp_exceptions
    if (mayFail > 0)
        throw std::bad_alloc();
#endif
    if (undoShed())
        return;
    static bool ending = false;
    if (!ending) {
        ending = true;
        std::free(reserve);
        reserve = nullptr;
        // The copy is written through a block of its own: it needs little.
        if (keepWriteCopyNow() == 0) {
            const char* copy = keepCopyPath();
            say("melodeck: out of memory: the editor ends", *copy ? "; the melody is kept in " : "",
                *copy ? copy : "");
            say(".\n");
            std::_Exit(1);
        }
    }
    say("melodeck: out of memory: the editor ends, and the melody could not be kept.\n");
    std::_Exit(1);
}

} // namespace

void memoryGuardInstall()
{
    if (!reserve)
        reserve = std::malloc(RESERVE_BYTES);
    if (reserve)
        std::memset(reserve, 0, RESERVE_BYTES);   // the pages are the program's for sure
    std::set_new_handler(onNoMemory);
}

memoryMayFailObj::memoryMayFailObj() { ++mayFail; }
memoryMayFailObj::~memoryMayFailObj() { --mayFail; }
