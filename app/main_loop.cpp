// The editor's top level: start-up, the main loop that serves every press
// of the left button, the desktop and the menu commands.
#include "app/main_loop.h"

#include <cstdio>
#include <cstring>

#include "app/desktop_title.h"
#include "toolkit/icons.h"
#include "app/instructions.h"
#include "app/unsaved_work.h"
#include "app/keyboard_entry.h"
#include "app/mouse_tools.h"
#include "app/play_melody.h"
#include "app/scroll_bar_press.h"
#include "app/settings.h"
#include "app/undo.h"
#include "dialogs/m_select.h"
#include "print/print_tune.h"
#include "toolkit/window_frame.h"
#include "interchange/formats.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/verify.h"
#include "playback/sound_file.h"
#include "score/items.h"
#include "staff/staff_view.h"
#include "toolkit/message_box.h"
#include "toolkit/mouse.h"
#include "toolkit/popout_menu.h"
#include "toolkit/region.h"
#include "tunefile/tune_file.h"

#define VERIFY_MODULE "MUS_MAIN"

musicItem* clipboard = nullptr;
char filename[26] = "TUNE00.MZK";
char checkMouse = 0;

namespace {

const char* const choices0[] = {"About...", "Instructions...", "Clear desktop", "Repaint desktop"};
const char* const choices1[] = {"Open...", "New", "Save...", "Change dir...", "Print...", "Quit"};
const char* const choices2[] = {"Cut", "Copy", "Paste", "Clear", "Swap"};
const char* const choices3[] = {"Key...", "Time...", "Autobar"};
const char* const choices4[] = {"Tempo...", "Bass clef", "Scroll Bar", "Scroll Staff",
                                "Set Pattern...", "Set Color...", "Show the instructions at start"};
const char* const choices5[] = {"Crunch Ties", "Transpose..."};

// The first pane's title: character 14, a musical note in the 8 x 8 font.
const char title0[] = "\x0e";

} // namespace

paneObj pane0(4, title0, choices0);
paneObj pane1(6, "File", choices1);
paneObj pane2(5, "Edit", choices2);
paneObj pane3(3, "Flow", choices3);
paneObj pane4(7, "Options", choices4);
paneObj pane5(2, "Notes", choices5);
menuBarObj mainPullMenu(6, &pane0, &pane1, &pane2, &pane3, &pane4, &pane5);

namespace {

enum { PANE_EDIT = 2, PANE_FLOW = 3, PANE_OPTIONS = 4 };
enum { ITEM_CUT = 0, ITEM_COPY = 1, ITEM_PASTE = 2, ITEM_CLEAR = 3, ITEM_SWAP = 4 };

void iconSize(int i, int& w, int& h)
{
    unsigned short v[2];
    std::memcpy(v, pxl[i], sizeof v);
    w = v[0] + 1;
    h = v[1] + 1;
}

// A question counts "Y", "y" and the box's Ok button as yes.
int ask(const char* question)
{
    int a = G_message(question);
    return a == 'Y' || a == 'y';
}

// Flips an item's check mark and returns whether it is now checked.
int toggleCheck(unsigned char pane, unsigned char item)
{
    optionEnum m = static_cast<optionEnum>(mainPullMenu.getSpecial(pane, item) ^ OP_check);
    mainPullMenu.setSpecial(pane, item, m);
    return (m & OP_check) != 0;
}

// Paste and Clear can be chosen only while the clipboard holds a chain.
void markClipboard()
{
    optionEnum m = clipboard ? OP_none : OP_fade;
    mainPullMenu.setSpecial(PANE_EDIT, ITEM_PASTE, m);
    mainPullMenu.setSpecial(PANE_EDIT, ITEM_CLEAR, m);
}

void markRange(optionEnum m)
{
    mainPullMenu.setSpecial(PANE_EDIT, ITEM_CUT, m);
    mainPullMenu.setSpecial(PANE_EDIT, ITEM_COPY, m);
}

void redrawStaff()
{
    mouse.hide();
    staff.show(0);
    staff.showMelody(0);
    mouse.show();
}

// A melody that replaces the whole tune is shown from its own start: the key
// and time of the old window must not carry over to it.
void freshSignatures()
{
    staff.stKey.set(0);
    staff.stTime.set(4, 4);
    current_key.set(0);
    current_time.set(4, 4);
}

// Places a prepared key (t 0) or time (t 1) signature: at the head of a
// short melody by the staff itself, elsewhere where the user presses.  A
// placed signature bars the melody again at once, as every other edit does.
void placeSignature(musicItem* item, int t)
{
    if (staff.stKTins(item, t)) {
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

} // namespace

int openTune(const char* name)
{
    // Other programs' formats by the name's extension, tune files else.
    importResultObj imp;
    musicItem* m = formatOf(name) ? (importFile(name, imp) ? nullptr : imp.first) : loadMelody(name);
    if (!m) {
        G_message("Unable to open file.");
        return 0;
    }
    if (imp.tempo)
        tempo = imp.tempo;
    staff.deactivate();
    staff.setMelody(m);
    freshSignatures();
    m->remapBars();
    staff.noRange();
    staff.activate();
    redrawStaff();
    entryReset();
    keepOpened(name);
    deskNamed(name);
    if (imp.counts.any())
        G_message(imp.counts.text().c_str());
    return 1;
}

// Saves the melody as name, in the format of its extension: 0 saved.
int saveTune(const char* name)
{
    if (soundFormatOf(name) != SOUND_NONE)
        return saveMelodySound(name, staff.getFirst(), tempo);
    if (formatOf(name)) {
        exportOptsObj o;
        o.tempo = tempo;
        o.bassClef = clefFD == F;
        std::string notes;
        return exportFile(name, staff.getFirst(), o, notes);
    }
    return saveMelody(name, staff.getFirst());
}

// Whether a saved file gives the melody back when it is opened: only then
// does saving it count as keeping the melody (an engraving or a sound file
// is an export, and the melody stays unsaved).
int reopenable(const char* name)
{
    if (soundFormatOf(name) != SOUND_NONE)
        return 0;
    const formatObj* f = formatOf(name);
    return !f || f->read;
}

namespace {

int fileCommand(unsigned code)
{
    switch (code) {
    case CMD_OPEN:
        if (!keepAskSave())
            break;
        if (G_edit(filename, 25, "Enter load filename:") != 13)
            break;
        addTuneExtension(filename);
        openTune(filename);
        break;
    case CMD_NEW:
        if (!staff.getFirst())
            break;
        if (undoModified() ? keepAskSave() : ask("Clear the current song? (Y/N)")) {
            staff.deactivate();
            staff.setMelody(nullptr);
            freshSignatures();
            entryReset();
            staff.noRange();
            staff.activate();
            // the empty staff as at start-up: the clef alone
            mouse.hide();
            staff.show(0);
            staff.upDateBar();
            mouse.show();
            keepOpened(nullptr);
            deskNamed(nullptr);
        }
        break;
    case CMD_SAVE:
        if (!staff.getFirst())
            break;
        if (G_edit(filename, 25, "Enter save filename:") != 13)
            break;
        addTuneExtension(filename);
        if (!keepMayReplace(filename))
            break;
        if (saveTune(filename)) {
            G_message("Unable to save file.");
        } else if (reopenable(filename)) {
            keepSaved(filename);
            deskNamed(filename);
        }
        break;
    case CMD_CHDIR: {
        char msg[53];
        if (dir_get(msg, 52))
            msg[0] = 0; // too long to offer: the user types a path afresh
        if (G_edit(msg, 52, "Enter path:") == 13 && dir_change(msg))
            G_message("Unable to change directory.");
        break;
    }
    case CMD_PRINT:
        mouse.hide();
        music_print();
        refresh_screen();
        if (*print_report())
            G_message(print_report());
        break;
    case CMD_QUIT:
        if (undoModified() && staff.getFirst())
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
        if (staff.getFirst())
            staff.getFirst()->remapBars();
        markRange(OP_fade);
        markClipboard();
        staff.noRange();
        staff.autoBar(0);
        redrawStaff();
        break;
    case CMD_COPY:
        if (!staff.hasRange())
            break;
        // An empty clipboard takes the copy without a question.
        if (!clipboard || ask("Replace clipboard contents? (Y/N)")) {
            delete clipboard;
            clipboard = staff.copyRange();
            markClipboard();
        }
        break;
    case CMD_PASTE: {
        if (!clipboard)
            break;
        staff.noRange();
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
        char s = newKey(static_cast<char>(current_key), selectKeyTitle);
        dropKeys();
        if (s == 100)
            break;
        staff.noRange();
        placeSignature(new keyChangeObj(s), 0);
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
        toggleCheck(PANE_OPTIONS, 1);
        mouse.hide();
        staff.toggleClef();
        mouse.show();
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
    case CMD_CRUNCH:
        if (staff.crunchTies()) {
            staff.noRange();
            redrawStaff();
        }
        break;
    case CMD_TRANSPOSE: {
        char from = static_cast<char>(current_key);
        char s = newKey(from, transposeTitle);
        dropKeys();
        if (s == 100)
            break;
        mouse.hide();
        staff.transpose(static_cast<signed char>(s - from));
        mouse.show();
        break;
    }
    }
}

} // namespace

void addTuneExtension(char* name)
{
    if (!std::strchr(name, '.') && std::strlen(name) < 22)
        std::strcat(name, ".MZK");
}

char menuHandler(unsigned code)
{
    switch (code >> 8) {
    case 0:
        switch (code) {
        case CMD_ABOUT:
            getInfo();
            break;
        case CMD_INSTRUCTIONS: {
            int mode = getgraphmode();
            restorecrtmode();
            instruct();
            setgraphmode(mode);
            refresh_screen();
            break;
        }
        case CMD_CLEAR_DESKTOP:
            if (undoModified() && staff.getFirst() ? keepAskSave() : ask("Clear everything? (Y/N)")) {
                staff.noRange();
                staff.setMelody(nullptr);
                freshSignatures();
                entryReset();
                deskNamed(nullptr);
                delete clipboard;
                clipboard = nullptr;
                markClipboard();
                keepOpened(nullptr);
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

void refresh_screen()
{
    int w, h;
    mouse.reset();
    setfillstyle(BG_FILL, BG_COLOR);
    bar(0, 0, 639, 349);
    setcolor(BLACK);
    setfillstyle(SOLID_FILL, WHITE);
    for (int icon = 2; icon <= 27; ++icon) {
        int i = icon - 2, c = i % 19, r = i / 19;
        bar3d(16 + 32 * c, 230 + 32 * r, 46 + 32 * c, 260 + 32 * r, 0, 1);
        iconSize(icon, w, h);
        putimage(17 + 32 * c + (30 - w) / 2, 231 + 32 * r + (30 - h) / 2, pxl[icon], COPY_PUT);
    }
    for (int i = 0; i < 5; ++i) {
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

namespace {

enum { H_MENU = 0, H_PALETTE = 1, H_START = 2, H_BACK = 3, H_PLAY = 4, H_FORWARD = 5, H_END = 6,
       H_TIES = 7, H_BARLINE = 8, H_ERASER = 9, H_RANGE = 10, H_DOTS = 11, H_SCROLLBAR = 12 };

void shutdown()
{
    keepEnd();
    mouse.hide();
    closegraph();
    cputs(signOff);
    cnewline();
    std::printf("%s\n", signOff);
    std::fflush(stdout);
    nifty_underline(2, static_cast<char>(std::strlen(signOff)));
    cnewline();
    cnewline();
    cnewline();
    sys_exit(0);
}

} // namespace

int melodeck_main()
{
    deskIcon();
    decode();
    infoTitle = slist[INFO_TITLE];
    infoVersion = slist[INFO_VERSION];
    infoNotice = slist[INFO_NOTICE];
    infoMemFmt = slist[INFO_MEM];
    // The model's own messages ("Unable to bracket measure correctly.") go
    // to the message box.
    musicMessage = [](const char* text) { G_message(text); };
    const int instructions = settingGet(SETTING_INSTRUCTIONS, 1) != 0;
    if (instructions)
        instruct();

    mStat_t* ms = mouse.getPos();

    VERIFY(registerbgidriver(EGAVGA_driver) >= 0 && registerbgifont(sansserif_font) >= 0 && registerbgifont(small_font) >= 0);
    load_graphics();

    int gd = EGA64, gm = EGA64HI;
    initgraph(&gd, &gm, "");
    int err = graphresult();
    if (err != grOk) {
        std::printf("Melodeck 1.0 requires EGA-compatiable graphics.\n%s\n", grapherrormsg(err));
        std::fflush(stdout);
        sys_exit(0);
    }
    if (!mouse.verify()) {
        closegraph();
        std::printf("Unable to initialize mouse.\n");
        std::fflush(stdout);
        sys_exit(0);
    }

    regionList scRegion(13);
    scRegion.add(17, 263, 80, 293, H_TIES);
    scRegion.add(81, 263, 144, 293, H_DOTS);
    scRegion.add(145, 263, 175, 293, H_BARLINE);
    scRegion.add(177, 263, 207, 293, H_ERASER);
    scRegion.add(209, 263, 239, 293, H_RANGE);
    scRegion.add(0, 0, 639, 9, H_MENU);
    scRegion.add(16, 230, 622, 260, H_PALETTE);
    for (int i = 0; i < 5; ++i)
        scRegion.add(16 + 28 * i, 195, 42 + 28 * i, 215, H_START + i);
    scRegion.add(staffScBar.x1, staffScBar.y1, staffScBar.x2, staffScBar.y2, H_SCROLLBAR);

    int bw, bh;
    iconSize(33, bw, bh);
    popOutMenuObj barPopMenu(145, 263, 29, 29, bw, bh, 6, 1, pxl[33], 5);

    markRange(OP_fade);
    markClipboard();
    mainPullMenu.setSpecial(PANE_FLOW, 2, OP_check);
    mainPullMenu.setSpecial(PANE_OPTIONS, 6, instructions ? OP_check : OP_none);
    staff.setMenu(&mainPullMenu);

    refresh_screen();
    staff.activate();
    undoClear();
    deskOpenStartFile();
    keepStart();

    checkMouse = 0;
    char done = 0;
    while (!done) {
        // Closing the window asks the Quit question.
        if (quit_requested()) {
            clear_quit_request();
            checkMouse = 0;
            done = menuHandler(CMD_QUIT);
            continue;
        }
        if (checkMouse) {
            checkMouse = 0;
            ms = mouse.getPos();
        } else {
            int quit = 0;
            unsigned short key = 0;
            titleFollow();
            entryShow();
            for (;;) {
                if (quit_requested()) {
                    quit = 1;
                    break;
                }
                if (bioskey(1)) {
                    key = static_cast<unsigned short>(bioskey(0));
                    break;
                }
                mouse.getRelease(0);
                ms = mouse.getPress(0);
                if (ms->numPress)
                    break;
                // The copy is kept while the editor waits.
                keepIdle();
            }
            if (quit)
                continue;
            if (key) {
                // Undo and redo, or an edit at the entry point.
                if (undoKey(key))
                    entryReset();   // the melody was put back: the entry point goes to its end
                else
                    keyEntry(key);
                continue;
            }
        }
        entryHide();
        int x = ms->x, y = ms->y;
        switch (scRegion(x, y)) {
        case H_MENU:
            done = menuHandler(mainPullMenu.select());
            break;
        case H_PALETTE:
            staff.noRange();
            cursorTool(static_cast<unsigned>(x - 16) / 32);
            checkMouse++;
            break;
        case H_START:
            staff.goToStart();
            break;
        case H_BACK:
            --staff;
            break;
        case H_PLAY:
            playMelody();
            break;
        case H_FORWARD:
            ++staff;
            break;
        case H_END:
            staff.goToEnd();
            break;
        case H_SCROLLBAR:
            scrollBarPress(x);   // nothing while the scroll bar is off
            break;
        case H_TIES:
            staff.noRange();
            dot_tie_tool(x > 48, 1);
            checkMouse++;
            break;
        case H_DOTS:
            staff.noRange();
            dot_tie_tool(x > 112, 0);
            checkMouse++;
            break;
        case H_BARLINE: {
            int c = barPopMenu.select();
            if (c == -1)
                break;
            staff.noRange();
            unsigned char kind = static_cast<unsigned char>(c <= 3 ? c : c + 2);
            barLineObj* bar = new barLineObj(kind);
            if (!cursorIns(bar, 1)) {
                delete bar;
                checkMouse++;
            } else {
                mouse.hide();
                staff.follow();
                mouse.show();
            }
            break;
        }
        case H_ERASER:
            if (staff.numNN()) {
                staff.noRange();
                cursorTool(TOOL_ERASER);
                checkMouse++;
            }
            break;
        case H_RANGE:
            if (!staff.getFirst())
                break;
            if (staff.numNN() > 1 || staff.hasRange()) {
                staff.noRange();
                if (rangeTool(TOOL_RANGE))
                    markRange(OP_none);
                checkMouse++;
            } else {
                staff.setRange(0, 0);
                staff.invertRange(0, 0);
                markRange(OP_none);
            }
            break;
        default:
            break;
        }
        undoCheckpoint();      // what the press did is one step
    }
    shutdown();
    return 0;
}
