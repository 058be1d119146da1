// mzk's commands for the other formats.  Each takes the arguments after the
// command's name and returns the exit status (2 for arguments it cannot use).
#ifndef TOOLS_MZK_INTERCHANGE_H
#define TOOLS_MZK_INTERCHANGE_H

int mzkExport(int argc, char** argv);   // IN.MZK OUT [--tempo N] [--title TEXT]
int mzkImport(int argc, char** argv);   // IN OUT.MZK

#endif
