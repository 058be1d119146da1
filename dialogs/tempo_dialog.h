// SPDX-License-Identifier: GPL-3.0-or-later
// The tempo dialog: the tempo typed in beats a minute.
// It saves the screen under itself, draws at its fixed place, polls the
// mouse (and the keyboard) and puts the screen back when it closes.
#ifndef DIALOGS_TEMPO_DIALOG_H
#define DIALOGS_TEMPO_DIALOG_H

// The tempo dialog: t receives the typed tempo when the user confirms one.
void newTempo(unsigned& t);

#endif
