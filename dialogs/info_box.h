// SPDX-License-Identifier: GPL-3.0-or-later
// The information box of About...
#ifndef DIALOGS_INFO_BOX_H
#define DIALOGS_INFO_BOX_H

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

#endif
