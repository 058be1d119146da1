// The small modal dialogs of the editor: the time-signature chooser, the
// tempo entry, the key chooser with its preview staff, the information box
// and the desktop pattern and colour chooser.
#ifndef DIALOGS_M_SELECT_H
#define DIALOGS_M_SELECT_H

#include "score/items.h"

// The time-signature dialog: a preset or a typed signature.  Returns a new,
// unlinked item that the caller owns; null when cancelled, when the lower
// number is refused by pow2, or when the dialog cannot open.
timeChangeObj* selectTime();

// The tempo dialog: t receives the typed tempo when the user confirms one.
void newTempo(unsigned& t);

// 1 when x is accepted as the lower number of a time signature, else 0.
int pow2(unsigned char x);

// The key dialog: the chosen number of sharps (-7 to 7, flats negative),
// 100 when cancelled, sharps unchanged when the dialog cannot open.
char newKey(char sharps, const char* title);

// The key dialog's preview staff and names for key signature s.
void showKey(char s);

// One accidental of the preview at screen x; x advances by the icon's width.
void showAcc(accEnum a, pitchEnum p, unsigned& x);

// The information box, shown until a key (which is consumed) or a press.
void getInfo();

// The texts of the information box; the application points them at its
// start-up texts.  infoMemFmt holds one unsigned conversion (%u or %lu) for
// the free memory; the line is kept to 16 characters, the number being
// shown in K, M, G or T when it would not fit.  Null pointers show nothing.
extern const char* infoTitle;
extern const char* infoVersion;
extern const char* infoNotice;
extern const char* infoMemFmt;

// The free-memory line: fmt formatted with bytes into out (17 bytes).
// Only one integer conversion of fmt is used; any other conversion is
// shown as it stands.
void formatMemLine(char* out, const char* fmt, unsigned long bytes);

// The background chooser: cf 1 picks a fill pattern (1 to 11), cf 0 a
// colour (0 to 15).  Returns 0 when the chooser cannot open.
char cf_select(char cf);

#endif
