// A question with three answers in the program's message box: "Yes", "No"
// and "Cancel", for the questions asked before edits could be lost.
#ifndef TOOLKIT_G_QUESTION_H
#define TOOLKIT_G_QUESTION_H

// 'y' for Y, y or "Yes"; 'n' for N, n or "No"; 27 for Esc or "Cancel".
// Other keys are ignored: the box stays until one of the three is given.
int G_question(const char* question);

#endif
