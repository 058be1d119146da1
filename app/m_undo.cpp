// The undo history (placeholder: records nothing yet).
#include "app/m_undo.h"

void undoCheckpoint() {}
void undoMarkClean() {}
int undoModified() { return 0; }
int undoStep(int) { return 0; }
void undoClear() {}
