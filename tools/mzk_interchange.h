// SPDX-License-Identifier: GPL-3.0-or-later
// mzk's commands for the other formats.  Each takes the arguments after the
// call and returns the exit status (2, after one line saying why, for a call
// it cannot carry out).
#ifndef TOOLS_MZK_INTERCHANGE_H
#define TOOLS_MZK_INTERCHANGE_H

struct mzkCall;

int mzkExport(const mzkCall& call);   // IN.MZK OUT [--tempo N] [--title TEXT]
int mzkImport(const mzkCall& call);   // IN OUT.MZK

#endif
