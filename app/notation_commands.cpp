// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that write the marks of notation.
#include "app/notation_commands.h"

#include <cstring>

#include "app/entry_point.h"
#include "app/main_loop.h"
#include "app/menu_commands.h"
#include "app/mouse_tools.h"
#include "app/notation_marks.h"
#include "score/items.h"
#include "staff/staff_view.h"
#include "toolkit/message_box.h"
#include "toolkit/mouse.h"

namespace {

// Turns the menu codes and entry-point requests for notation marks into edits of the staff's
// melody. A menu command reads and checks its text first, then waits for a press on the staff,
// resolves the pressed place to an item and passes it to the editing functions of notation_marks.
// Those return a code: zero means nothing changed, negative means refused, and otherwise
// marksChanged redraws. Through that chain a null item stands for the melody's end. The lyric path
// loops instead, carrying the key that ended one syllable on to the next note.
const char chordPrompt[] = "Enter chord symbol:";
const char lyricPrompt[] = "Enter lyric syllable:";
const char tupletPrompt[] = "Enter tuplet n:m (3:2 a triplet):";
const char endingPrompt[] = "Enter ending passes/bars:";

// The keys that end one syllable and go on to the next note.
const char syllableEnders[] = " -_";

bool isValue(musicItem* it)
{
    return it && (it->type() == Tnote || it->type() == Trest);
}

// The item at window index z: the window start left of the drawn items,
// null right of them (the melody's end).
musicItem* itemAt(unsigned char z)
{
    musicItem* cur = staff.getCur();
    if (!cur || z == WI_AFTER_LAST)
        return nullptr;
    if (z == WI_BEFORE_FIRST)
        return cur;
    return (*cur)[z];
}

// The value that item it stands for: itself, or the value that its marks
// and accidentals belong to; with any, the first value from it on.
musicItem* valueFrom(musicItem* it, bool any)
{
    for (musicItem* m = it; m; m = m->next()) {
        if (isValue(m))
            return m;
        // Without any, only marks and accidentals are stepped over, so a press on a bar line gives
        // null instead of the next bar's first value.
        if (!any && !isMark(m) && m->type() != Tacc)
            return nullptr;
    }
    return nullptr;
}

// A rest passes the first search, and the walk then goes on, over bar lines too, to the next note.
musicItem* noteFrom(musicItem* it)
{
    for (musicItem* m = valueFrom(it, false); m; m = m->next())
        if (m->type() == Tnote)
            return m;
    return nullptr;
}

// One press on the staff for a mark; false (and the press served by the
// main loop) when it lands outside.
bool pressFor(musicItem*& at)
{
    unsigned char z = 0;
    if (!pickPlace(z)) {
        // The press has already been taken here; raising checkMouse is what leaves it for the main
        // loop.
        checkMouse++;
        return false;
    }
    at = itemAt(z);
    if (z == WI_BEFORE_FIRST && at && !isValue(at))
        at = valueFrom(at, true);
    return true;
}

// The indicator under note v while its syllable is asked for, when the
// window shows it.
void indicate(musicItem* v)
{
    unsigned char z = WI_NOT_DRAWN;
    musicItem* m = staff.getCur();
    // The window index is the distance from the window start, so the walk counts items from
    // getCur(). A null v matches no item and leaves WI_NOT_DRAWN.
    for (unsigned i = 0; m && i < staff.notesShown && i < WI_NOT_DRAWN; ++i, m = m->next())
        if (m == v)
            z = (unsigned char)i;
    mouse.hide();
    indicatorAt(z);
    mouse.show();
}

// Stores buf on v, then asks for the next note until Enter or a key that is no ender. Typing "Glo"
// and '-' stores "Glo" with LFhyphen and goes on to the next note that no tie leads into.
void lyricsFrom(musicItem* v, char* buf, int key, musicItem*& last)
{
    while (v) {
        // The test for key > 0 matters: strchr would find a zero key at the string's terminator.
        if (key != 13 && !(key > 0 && key < 127 && std::strchr(syllableEnders, key)))
            return;
        unsigned char flags = key == '-' ? LFhyphen : key == '_' ? LFextender : 0;
        int r = setLyric(v, buf, flags);
        // A refused syllable leaves v where it is, so the same note is asked again, starting from
        // its stored text.
        if (r < 0) {
            G_message(lyricTextMessage);
        } else {
            if (r > 0)
                marksChanged(0);
            last = v;
            if (key == 13)
                return;
            v = nextSyllableNote(v);
            if (!v)
                return;
        }
        musicItem* have = markOf(v, Tlyric);
        std::strcpy(buf, have ? static_cast<lyricObj*>(have)->text : "");
        indicate(v);
        key = G_editWord(buf, lyricTextMax, lyricPrompt, syllableEnders);
    }
    indicate(nullptr);
}

void repeatCommand(unsigned mark)
{
    musicItem* at;
    if (!staff.getFirst() || !pressFor(at))
        return;
    // The mark is toggled, so a second press at the same bar line takes it off. The bars are
    // measured again because a new bar line may have gone in.
    if (flipRepeat(at, mark))
        marksChanged(1);
}

void pickupCommand()
{
    musicItem* at;
    if (!staff.getFirst() || !pressFor(at))
        return;
    // flipPickup does nothing with null, so a press at the end is turned into the last item first.
    if (!at)
        at = staff.getFirst()->getLast();
    if (flipPickup(at))
        marksChanged(1);
}

void endingCommand()
{
    char buf[16] = "1/1";
    if (G_edit(buf, 15, endingPrompt) != 13)
        return;
    unsigned passes = 0, bars = 1;
    // Empty text skips the reading and leaves passes at 0, which setEnding takes as removal.
    // "1,2/2" gives passes 3 (bits 0 and 1) and bars 2.
    if (*buf && !readEnding(buf, passes, bars)) {
        G_message(endingTextMessage);
        return;
    }
    musicItem* at;
    if (!staff.getFirst() || !pressFor(at))
        return;
    if (setEnding(at, passes, bars))
        marksChanged(1);
}

void tupletCommand()
{
    char buf[16] = "3:2";
    if (G_edit(buf, 15, tupletPrompt) != 13)
        return;
    unsigned n = 0, m = 0;
    timeExpEnum base = eighth;
    if (*buf && !readTuplet(buf, n, m, base)) {
        G_message(tupletTextMessage);
        return;
    }
    // "3:2/4" names its own base value; plain "3:2" takes the base from the pressed value, or an
    // eighth at the melody's end.
    bool valueGiven = std::strchr(buf, '/') != nullptr;
    musicItem* at;
    if (!pressFor(at))
        return;
    musicItem* v = valueFrom(at, false);
    // A null place is allowed and starts a group at the end, but a pressed item that leads to no
    // value, such as a bar line, is ignored.
    if (at && !v)
        return;
    if (v && !valueGiven)
        base = static_cast<restObj*>(v)->getTimeExp();
    int r = setTuplet(v, n, m, base, false);
    // -2 means the notes already written exceed the group's span, -1 that the group would not stay
    // within a bar.
    if (r < 0)
        G_message(r == -2 ? tupletFitMessage : tupletMessage);
    else if (r > 0)
        marksChanged(1);
}

void chordCommand()
{
    char buf[chordTextMax + 1] = "";
    if (G_edit(buf, chordTextMax, chordPrompt) != 13)
        return;
    if (*buf && !textFits(buf, chordTextMax)) {
        G_message(chordTextMessage);
        return;
    }
    musicItem* at;
    if (!staff.getFirst() || !pressFor(at))
        return;
    musicItem* v = valueFrom(at, false);
    if (v && setChordSymbol(v, buf) > 0)
        marksChanged(0);
}

void lyricsCommand()
{
    char buf[lyricTextMax + 1] = "";
    int key = G_editWord(buf, lyricTextMax, lyricPrompt, syllableEnders);
    if (key == 27 || key < 0)
        return;
    if (*buf && !textFits(buf, lyricTextMax)) {
        G_message(lyricTextMessage);
        return;
    }
    musicItem* at;
    if (!staff.getFirst() || !pressFor(at))
        return;
    musicItem* last = nullptr;
    // The key that ended the first entry goes along, so it sets that syllable's flags and decides
    // whether more are asked for.
    lyricsFrom(noteFrom(at), buf, key, last);
}

} // namespace

void marksChanged(int rebar)
{
    mouse.hide();
    // Automatic bar lines must be settled before drawing, since they change the items shown.
    if (rebar)
        staff.autoBar(0);
    staff.show(0);
    staff.showMelody(0);
    mouse.show();
}

void notationMarkCommand(unsigned code)
{
    staff.noRange();
    switch (code) {
    case CMD_START_REPEAT: repeatCommand(BMstartRepeat); break;
    case CMD_END_REPEAT: repeatCommand(BMendRepeat); break;
    case CMD_ENDING: endingCommand(); break;
    case CMD_PICKUP: pickupCommand(); break;
    case CMD_TUPLET: tupletCommand(); break;
    case CMD_CHORD: chordCommand(); break;
    case CMD_LYRICS: lyricsCommand(); break;
    }
}

void askChord(musicItem* v)
{
    if (!v)
        return;
    musicItem* have = markOf(v, Tchord);
    char buf[chordTextMax + 1];
    std::strcpy(buf, have ? static_cast<chordSymbolObj*>(have)->text : "");
    // A refused symbol stays in buf, so the user can correct it; a key other than Enter leaves the
    // old symbol in place.
    for (;;) {
        if (G_edit(buf, chordTextMax, chordPrompt) != 13)
            return;
        int r = setChordSymbol(v, buf);
        if (r >= 0) {
            if (r > 0)
                marksChanged(0);
            return;
        }
        G_message(chordTextMessage);
    }
}

musicItem* askLyrics(musicItem* v)
{
    musicItem* last = nullptr;
    v = noteFrom(v);
    if (!v)
        return nullptr;
    musicItem* have = markOf(v, Tlyric);
    char buf[lyricTextMax + 1];
    std::strcpy(buf, have ? static_cast<lyricObj*>(have)->text : "");
    indicate(v);
    int key = G_editWord(buf, lyricTextMax, lyricPrompt, syllableEnders);
    lyricsFrom(v, buf, key, last);
    // Still null when the first entry ended with Esc, as nothing was stored.
    return last;
}
