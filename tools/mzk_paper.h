// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of mzk that print and render pages.  Each takes the parsed
// call; 2 means a call it cannot carry out, said in one line.
#ifndef TOOLS_MZK_PAPER_H
#define TOOLS_MZK_PAPER_H

struct mzkCall;

int mzkPrint(const mzkCall& call);    // IN.MZK OUT [--title TEXT]
int mzkRender(const mzkCall& call);   // IN.prn OUT
int mzkEngrave(const mzkCall& call);  // IN.MZK OUT [--title TEXT] [--tempo N] [--paper P] [--dpi N]

#endif
