// Stand-ins for the dialogs and printing: every dialog is cancelled at once.
#include "app/pending.h"

#include "toolkit/g_msg_io.h"

#ifdef MELODECK_PENDING_DIALOGS
const char* infoTitle = nullptr;
const char* infoVersion = nullptr;
const char* infoNotice = nullptr;
const char* infoMemFmt = nullptr;
timeChangeObj* selectTime() { return nullptr; }
void newTempo(unsigned&) {}
char newKey(char, char*) { return 100; }
void getInfo() {}
char cf_select(char) { return 0; }
#endif

#ifdef MELODECK_PENDING_PRINT
void music_print() { G_message("Unable to print."); }
#endif
