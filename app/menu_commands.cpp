// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar and what each of its commands does.
#include "app/menu_commands.h"

#include <string>
#include <vector>

#include "app/document.h"
#include "app/entry_point.h"
#include "app/instructions.h"
#include "app/instrument_setting.h"
#include "app/main_loop.h"
#include "app/mouse_tools.h"
#include "app/notation_commands.h"
#include "app/settings.h"
#include "app/tune_list.h"
#include "app/unsaved_work.h"
#include "dialogs/background_dialog.h"
#include "dialogs/info_box.h"
#include "dialogs/key_dialog.h"
#include "dialogs/tempo_dialog.h"
#include "dialogs/time_dialog.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/verify.h"
#include "print/print_tune.h"
#include "score/items.h"
#include "staff/staff_view.h"
#include "toolkit/icons.h"
#include "toolkit/file_box.h"
#include "toolkit/message_box.h"
#include "toolkit/mouse.h"
#include "toolkit/window_frame.h"

#define VERIFY_MODULE "MUS_MAIN"

// Owned by the commands here: Cut and Copy fill it, Swap exchanges it with the staff's melody.
// After a command changes it, markClipboard must run, or the Edit menu's marks no longer match it.
musicItem* clipboard = nullptr;

namespace {

// An entry's position in these lists is the low byte of its command code, so entries can't be
// reordered without changing the CMD_ values. "Paste" is entry 2 of pane 2, and 2 * 256 + 2 = 514
// is CMD_PASTE.
const char* const choices0[] = {"About...", "Instructions...", "Clear desktop", "Repaint desktop"};
const char* const choices1[] = {"Open...", "New", "Save...", "Change dir...", "Print...", "Quit"};
const char* const choices2[] = {"Cut", "Copy", "Paste", "Clear", "Swap"};
const char* const choices3[] = {"Key...", "Time...", "Autobar", "Start repeat", "End repeat", "Ending...", "Pickup"};
const char* const choices4[] = {"Tempo...", "Bass clef", "Scroll Bar", "Scroll Staff",
                                "Set Pattern...", "Set Color...", "Show the instructions at start",
                                "Instrument..."};
const char* const choices5[] = {"Crunch Ties", "Transpose...", "Tuplet...", "Chord symbol...", "Lyrics..."};

// The first pane's title: character 14, a musical note in the 8 x 8 font.
const char title0[] = "\x0e";

} // namespace

// The first argument is the number of entries in the list passed with it, and has to change with
// the list.
paneObj pane0(4, title0, choices0);
paneObj pane1(6, "File", choices1);
paneObj pane2(5, "Edit", choices2);
paneObj pane3(7, "Flow", choices3);
paneObj pane4(8, "Options", choices4);
paneObj pane5(5, "Notes", choices5);
menuBarObj mainPullMenu(6, &pane0, &pane1, &pane2, &pane3, &pane4, &pane5);

namespace {

// Pane numbers are the high byte of a command code, and item numbers the low byte. Marks on the
// Flow and Options menus use bare item numbers instead, which depend on the order of choices3 and
// choices4.
enum { PANE_EDIT = 2, PANE_FLOW = 3, PANE_OPTIONS = 4 };
enum { ITEM_CUT = 0, ITEM_COPY = 1, ITEM_PASTE = 2, ITEM_CLEAR = 3, ITEM_SWAP = 4 };

// A question counts "Y", "y" and the box's Ok button as yes.
int ask(const char* question)
{
    int a = G_message(question);
    return a == 'Y' || a == 'y';
}

// Flips an item's check mark and returns whether it is now checked.
int toggleCheck(unsigned char pane, unsigned char item)
{
    // The exclusive or changes the check bit alone, so the item's other marks survive.
    optionEnum m = static_cast<optionEnum>(mainPullMenu.getSpecial(pane, item) ^ OP_check);
    mainPullMenu.setSpecial(pane, item, m);
    return (m & OP_check) != 0;
}

// Paste and Clear can be chosen only while the clipboard holds a chain.
void markClipboard()
{
    // Worked out afresh from the pointer, not flipped, so an extra call does no harm.
    optionEnum m = clipboard ? OP_none : OP_fade;
    mainPullMenu.setSpecial(PANE_EDIT, ITEM_PASTE, m);
    mainPullMenu.setSpecial(PANE_EDIT, ITEM_CLEAR, m);
}

void redrawStaff()
{
    mouse.hide();
    staff.show(0);
    staff.showMelody(0);
    mouse.show();
}

// Places a prepared key (t 0) or time (t 1) signature: at the head of a
// short melody by the staff itself, elsewhere where the user presses.  A
// placed signature bars the melody again at once, as every other edit does.
void placeSignature(musicItem* item, int t)
{
    // The item is handed to the staff by either way of placing it. Only when the user presses
    // outside the staff does it still belong to this function, which deletes it. checkMouse then
    // makes the main loop serve that press at once.
    if (staff.insertSignature(item, t)) {
        redrawStaff();
    } else if (!cursorIns(item, 1)) {
        delete item;
        checkMouse++;
        return;
    }
    mouse.hide();
    staff.autoBar(0);
    mouse.show();
}

// Returns nonzero only when Quit is to go ahead; the result travels through menuHandler to the
// main loop. Every other command, finished or given up, ends in the 0 at the bottom.
int fileCommand(unsigned code)
{
    switch (code) {
    case CMD_OPEN:
        if (!keepAskSave())
            break;
        {
            std::vector<std::string> here = openableFiles(".");
            if (G_fileName(filename, "Enter load filename:", &here) != 13)
                break;
        }
        // The extension is added to the shared filename itself, so the name opened is also the one
        // the next file box starts from.
        addTuneExtension(filename);
        openTune(filename.c_str());
        break;
    case CMD_NEW:
        if (!staff.getFirst())
            break;
        // Only one question is put: changed work gets the offer to save, unchanged work the plain
        // confirmation.
        if (documentModified() ? keepAskSave() : ask("Clear the current song? (Y/N)")) {
            staff.deactivate();
            staff.setMelody(nullptr);
            freshSignatures();
            // The entry point keeps pointers to items of the melody (entryItems hands them out),
            // so it is reset whenever the melody is replaced.
            entryReset();
            staff.noRange();
            staff.activate();
            // the empty staff as at start-up: the clef alone
            mouse.hide();
            staff.show(0);
            staff.upDateBar();
            mouse.show();
            documentOpened(nullptr);
        }
        break;
    case CMD_SAVE:
        if (!staff.getFirst())
            break;
        if (G_fileName(filename, "Enter save filename:", nullptr) != 13)
            break;
        // The extension comes before the question about replacing, so that the question concerns
        // the file that will really be written.
        addTuneExtension(filename);
        if (!keepMayReplace(filename.c_str()))
            break;
        // An export leaves the melody's own file and its state alone.
        if (saveTune(filename.c_str())) {
            G_message("Unable to save file.");
        } else if (isTuneFile(filename.c_str())) {
            documentSaved(filename.c_str());
        }
        break;
    case CMD_CHDIR: {
        // 52 characters and the closing null.
        char msg[53];
        if (dir_get(msg, 52))
            msg[0] = 0; // too long to offer: the user types a path afresh
        // The folder is changed only if the box ends with 13; a nonzero result of dir_change means
        // failure.
        if (G_edit(msg, 52, "Enter path:") == 13 && dir_change(msg))
            G_message("Unable to change directory.");
        break;
    }
    case CMD_PRINT:
        mouse.hide();
        music_print();
        // The repaint also brings back the pointer hidden before printing. The report is shown
        // after it, since the repaint would paint over the box.
        refresh_screen();
        if (*print_report())
            G_message(print_report());
        break;
    case CMD_QUIT:
        // A melody edited down to nothing has nothing to save, so it gets the plain question.
        if (documentModified() && staff.getFirst())
            return keepAskSave();
        return ask("Quit? (Y/N)");
    }
    return 0;
}

void editCommand(unsigned code)
{
    switch (code) {
    case CMD_CUT:
        if (!staff.hasRange())
            break;
        if (clipboard) {
            if (ask("Replace clipboard contents? (Y/N)")) {
                delete clipboard;
                clipboard = nullptr;
            } else {
                // Refusing to replace the clipboard still leaves the choice of deleting the range
                // without keeping it. Whatever the answer, the clipboard stays as it was and the
                // command ends here.
                if (ask("Delete range anyway? (Y/N)")) {
                    delete staff.extractRange();
                    staff.noRange();
                    staff.autoBar(0);
                    redrawStaff();
                }
                break;
            }
        }
        clipboard = staff.extractRange();
        // The cut may have taken the whole melody, leaving no first item.
        if (staff.getFirst())
            staff.getFirst()->remapBars();
        markRange(OP_fade);
        markClipboard();
        // The range's ends are window indexes, which no longer name the same items after the cut,
        // so the range is dropped before the staff is drawn again.
        staff.noRange();
        staff.autoBar(0);
        redrawStaff();
        break;
    case CMD_COPY:
        if (!staff.hasRange())
            break;
        // An empty clipboard takes the copy without a question.
        if (!clipboard || ask("Replace clipboard contents? (Y/N)")) {
            // Deleting a null clipboard does nothing, so the empty case needs no test. The range
            // stays selected after a copy.
            delete clipboard;
            clipboard = staff.copyRange();
            markClipboard();
        }
        break;
    case CMD_PASTE: {
        if (!clipboard)
            break;
        staff.noRange();
        // A copy goes into the melody, so the clipboard keeps its own chain and can be pasted
        // again. If the press falls outside the staff the copy was never inserted and is deleted
        // here.
        musicItem* copy = copyList(clipboard);
        if (cursorIns(copy, 1)) {
            staff.getFirst()->remapBars();
            mouse.hide();
            staff.autoBar(0);
            staff.show(0);
            staff.showMelody(0);
            mouse.show();
        } else {
            delete copy;
            checkMouse++;
        }
        break;
    }
    case CMD_CLEAR:
        // Clear is faded while the clipboard is null, so choosing it implies a chain.
        VERIFY(clipboard);
        if (ask("Clear clipboard? (Y/N)")) {
            delete clipboard;
            clipboard = nullptr;
            markClipboard();
        }
        break;
    case CMD_SWAP:
        if (!keepAskSave())
            break;
        staff.noRange();
        staff.swapMelody(clipboard);
        freshSignatures();
        entryReset();
        redrawStaff();
        // The mark flips with each exchange: checked after the first swap, unchecked after the
        // second.
        toggleCheck(PANE_EDIT, ITEM_SWAP);
        markClipboard();
        break;
    }
}

// The key, transposition, pattern and colour boxes answer the mouse alone:
// the keys pressed while one was open are dropped, so that none edits the
// melody (or undoes an edit) once the box is gone.
void dropKeys()
{
    while (kbhit())
        getch();
}

char selectKeyTitle[] = "Select Key";
char transposeTitle[] = "Transpose to:";

void notationCommand(unsigned code)
{
    switch (code) {
    case CMD_KEY: {
        unsigned minor = current_key.minor;
        // A result of 100 means no key was chosen, and the melody and its range are left alone.
        // The same holds for Transpose below.
        char s = newKey(static_cast<char>(current_key), selectKeyTitle, &minor);
        dropKeys();
        if (s == 100)
            break;
        staff.noRange();
        keyChangeObj* k = new keyChangeObj(s);
        k->minor = minor;
        placeSignature(k, 0);
        break;
    }
    case CMD_TIME: {
        timeChangeObj* t = selectTime();
        if (!t)
            break;
        staff.noRange();
        placeSignature(t, 1);
        break;
    }
    case CMD_AUTOBAR:
        // The menu mark and the staff's setting are flipped separately and neither reads the
        // other. They agree because menusPrepare starts the mark as checked; flipping one alone
        // would leave them opposite.
        toggleCheck(PANE_FLOW, 2);
        staff.toggleAutoBar();
        mouse.hide();
        staff.autoBar(0);
        mouse.show();
        break;
    case CMD_TEMPO:
        newTempo(tempo);
        break;
    case CMD_BASS:
        useClef(staff.getClef() == 0);
        break;
    case CMD_SCROLLBAR: {
        int on = toggleCheck(PANE_OPTIONS, 2);
        mouse.hide();
        staff.setScBar(on ? &staffScBar : nullptr);
        mouse.show();
        break;
    }
    case CMD_SCROLLSTAFF:
        staff.setScroll(toggleCheck(PANE_OPTIONS, 3));
        break;
    case CMD_PATTERN:
        BG_FILL = static_cast<unsigned char>(cf_select(1));
        dropKeys();
        refresh_screen();
        break;
    case CMD_COLOR:
        BG_COLOR = static_cast<unsigned char>(cf_select(0));
        dropKeys();
        refresh_screen();
        break;
    case CMD_INSTRUCTIONS_AT_START:
        settingSet(SETTING_INSTRUCTIONS, toggleCheck(PANE_OPTIONS, 6));
        break;
    case CMD_INSTRUMENT:
        chooseAndKeepInstrument();
        break;
    case CMD_CRUNCH:
        if (staff.crunchTies()) {
            staff.noRange();
            redrawStaff();
        }
        break;
    case CMD_START_REPEAT:
    case CMD_END_REPEAT:
    case CMD_ENDING:
    case CMD_PICKUP:
    case CMD_TUPLET:
    case CMD_CHORD:
    case CMD_LYRICS:
        notationMarkCommand(code);
        break;
    case CMD_TRANSPOSE: {
        char from = static_cast<char>(current_key);
        char s = newKey(from, transposeTitle);
        dropKeys();
        if (s == 100)
            break;
        mouse.hide();
        // The staff gets the difference between the two key values: from 2 to -1 it is -3. The
        // cast to signed char keeps that sign even where plain char is unsigned.
        staff.transpose(static_cast<signed char>(s - from));
        mouse.show();
        break;
    }
    }
}

} // namespace

void markRange(optionEnum m)
{
    mainPullMenu.setSpecial(PANE_EDIT, ITEM_CUT, m);
    mainPullMenu.setSpecial(PANE_EDIT, ITEM_COPY, m);
}

// Sets the starting marks that toggleCheck later flips, so it has to run before the first command
// is served.
void menusPrepare(int instructions)
{
    markRange(OP_fade);
    markClipboard();
    mainPullMenu.setSpecial(PANE_FLOW, 2, OP_check);
    mainPullMenu.setSpecial(PANE_OPTIONS, 6, instructions ? OP_check : OP_none);
    staff.setMenu(&mainPullMenu);
}

void useClef(int bass)
{
    // Both sides are reduced to 0 or 1 before comparing, so any nonzero value means bass.
    // Returning early matters because the mark and the clef are both toggled below.
    if ((bass != 0) == (staff.getClef() != 0))
        return;
    toggleCheck(PANE_OPTIONS, 1);
    mouse.hide();
    staff.toggleClef();
    mouse.show();
}

char menuHandler(unsigned code)
{
    // The high byte picks the pane: 770 >> 8 is 3, which falls to notationCommand along with panes
    // 4 and 5. The whole code is passed on, since the handlers switch on the full CMD_ values.
    switch (code >> 8) {
    case 0:
        switch (code) {
        case CMD_ABOUT:
            getInfo();
            break;
        case CMD_INSTRUCTIONS: {
            // The instructions run outside graphics mode. The mode is kept to return to, and the
            // desktop has to be painted again afterwards.
            int mode = getgraphmode();
            restorecrtmode();
            instruct();
            setgraphmode(mode);
            refresh_screen();
            break;
        }
        case CMD_CLEAR_DESKTOP:
            // The condition groups as (modified and not empty) ? save question : plain question.
            // Unlike New, this also empties the clipboard, and the desktop is repainted even when
            // the user declines.
            if (documentModified() && staff.getFirst() ? keepAskSave() : ask("Clear everything? (Y/N)")) {
                staff.noRange();
                staff.setMelody(nullptr);
                freshSignatures();
                entryReset();
                delete clipboard;
                clipboard = nullptr;
                markClipboard();
                documentOpened(nullptr);
            }
            refresh_screen();
            break;
        case CMD_REPAINT:
            refresh_screen();
            break;
        }
        return 0;
    case 1:
        return static_cast<char>(fileCommand(code));
    case 2:
        editCommand(code);
        return 0;
    default:
        notationCommand(code);
        return 0;
    }
}

// Paints from back to front: background, buttons, menus, staff, melody, then the range. The range
// comes after the melody because it is shown by inverting what is already drawn.
void refresh_screen()
{
    int w, h;
    mouse.reset();
    setfillstyle(BG_FILL, BG_COLOR);
    bar(0, 0, 639, 349);
    setcolor(BLACK);
    setfillstyle(SOLID_FILL, WHITE);
    for (int icon = 2; icon <= 27; ++icon) {
        // Nineteen buttons to a row, 32 pixels apart: icon 21 gives i = 19, so column 0 of row 1,
        // with its corner at (16, 262). The tools in mouse_tools.cpp save and invert these buttons
        // at positions worked out separately, so the layout must change in both places.
        int i = icon - 2, c = i % 19, r = i / 19;
        bar3d(16 + 32 * c, 230 + 32 * r, 46 + 32 * c, 260 + 32 * r, 0, 1);
        iconSize(icon, w, h);
        // Centres the icon in the button: one 20 pixels wide starts (30 - 20) / 2 = 5 pixels in.
        putimage(17 + 32 * c + (30 - w) / 2, 231 + 32 * r + (30 - h) / 2, pxl[icon], COPY_PUT);
    }
    for (int i = 0; i < 5; ++i) {
        // The five smaller buttons, icons 28 to 32, stand 28 pixels apart, the first from x = 16
        // to 42 and the next from 44.
        bar3d(16 + 28 * i, 195, 42 + 28 * i, 215, 0, 1);
        iconSize(28 + i, w, h);
        putimage(17 + 28 * i + (26 - w) / 2, 196 + (20 - h) / 2, pxl[28 + i], COPY_PUT);
    }
    mainPullMenu.show();
    staff.show(1);
    if (staff.getFirst())
        staff.showMelody(0);
    if (staff.hasRange())
        staff.invertRange(staff.rng1, staff.rng2);
    staff.upDateBar();
    mouse.show();
}
