// The menu commands: files, editing with the clipboard, and the notation and
// settings commands, with their questions, messages and marks.
#include <gtest/gtest.h>

#include "editor_run.h"
