// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the tune as a 24-pin bit image.  The tune is drawn, one print
// line at a time, into the staff window and a second staff just below it,
// and the black pixels of both are sent to the printer.  The screen is left
// overwritten; the caller redraws it.
#ifndef PRINT_PRINT_TUNE_H
#define PRINT_PRINT_TUNE_H

// Asks for a title and prints the whole tune under it.  A printer that
// cannot be opened or written is reported in a message box.
void music_print();

// Prints the whole tune under title, without asking: to dest when given,
// else to the printer's destination (prn_destination).  A destination
// ending in .pdf or .png gets the rendered pages; any other file named by
// dest gets the bytes.  Pages are made as the tune is printed, and the
// printing stops at the page limit.  Returns 0 when printed (also when there is nothing
// to print), non-zero when the printer or file failed.
int print_tune(const char* title, const char* dest);

// After a print whose pages went to files, the sentence that says where
// (and, on a line of its own, the page limit's sentence when the pages
// stopped there); "" after any other print.
const char* print_report();

// After a print whose pages stopped at the page limit (the rest of the tune
// was not printed): "Only the first 200 pages were printed."; else "".
const char* print_limit();

// Sends the bands of one print line: band tops from by while below fy, in
// steps of 12; wx columns from screen column bx, then w2 columns from
// screen column bx2 with the rows moved down by by2.  Stops after a band
// when a key is waiting (the key is left unread).  Returns 0 when every
// byte went out, non-zero when the printer failed (nothing more is sent).
int print_line(unsigned by, unsigned by2, unsigned fy, unsigned bx, unsigned bx2,
               unsigned wx, unsigned w2);

#endif
