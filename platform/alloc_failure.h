// SPDX-License-Identifier: GPL-3.0-or-later
// How a failed allocation reaches the code that gives up what it was doing:
// on the desktop operator new throws std::bad_alloc, which the readers and
// writers catch (ALLOC_TRY { ... } ALLOC_CATCH { ... }, and ALLOC_CATCH_ANY
// { ... } after it for whatever else was thrown).  The web build has no
// exceptions: there, as in its C++ library, memory that runs out ends the
// program, and the blocks after ALLOC_TRY's are never entered.
#ifndef PLATFORM_ALLOC_FAILURE_H
#define PLATFORM_ALLOC_FAILURE_H

#include <new>

#if __cpp_exceptions
#define ALLOC_TRY try
#define ALLOC_CATCH catch (const std::bad_alloc&)
#define ALLOC_CATCH_ANY catch (...)
#else
#define ALLOC_TRY if (true)
#define ALLOC_CATCH else if (false)
#define ALLOC_CATCH_ANY else if (false)
#endif

#endif
