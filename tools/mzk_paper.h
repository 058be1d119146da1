// The commands of mzk that print and render pages.  Each takes the
// arguments from the command's name on; 2 means a usage error.
#ifndef TOOLS_MZK_PAPER_H
#define TOOLS_MZK_PAPER_H

int mzkPrint(int argc, char** argv);
int mzkRender(int argc, char** argv);

#endif
