// Stand-ins for the dialogs and printing while their modules are not part of
// the tree; the declarations are those of dialogs/m_select.h and
// print/m_print.h.
#ifndef APP_PENDING_H
#define APP_PENDING_H

class timeChangeObj;

#ifdef MELODECK_PENDING_DIALOGS
extern const char* infoTitle;
extern const char* infoVersion;
extern const char* infoNotice;
extern const char* infoMemFmt;
timeChangeObj* selectTime();
void newTempo(unsigned& t);
char newKey(char sharps, char* title);
void getInfo();
char cf_select(char cf);
#endif

#ifdef MELODECK_PENDING_PRINT
void music_print();
#endif

#endif
