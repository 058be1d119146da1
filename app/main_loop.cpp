// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's top level: start-up and the main loop that serves every key
// and every press of the left button.
#include "app/main_loop.h"

#include <cstdio>
#include <cstring>

#include "app/desktop_title.h"
#include "app/entry_point.h"
#include "app/instructions.h"
#include "app/instrument_setting.h"
#include "app/keyboard_entry.h"
#include "app/melody_layout.h"
#include "app/menu_commands.h"
#include "app/mouse_tools.h"
#include "app/notation_marks.h"
#include "app/out_of_memory.h"
#include "app/play_melody.h"
#include "app/scroll_bar_press.h"
#include "app/settings.h"
#include "app/undo.h"
#include "app/unsaved_work.h"
#include "dialogs/info_box.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "platform/verify.h"
#include "score/items.h"
#include "staff/staff_view.h"
#include "toolkit/icons.h"
#include "toolkit/message_box.h"
#include "toolkit/mouse.h"
#include "toolkit/popout_menu.h"
#include "toolkit/region.h"

// Brings the editor up in a fixed order (texts, graphics, mouse, screen regions, staff, start
// file) and then serves one event a pass until the menu handler asks to end. A pass takes a close
// request, a key or a press. The position of a press is looked up in a region list, and the code
// found there picks the tool or command to run. Tools that return with the pointer still to be
// served set a flag, which makes the next pass dispatch at once instead of waiting.
#define VERIFY_MODULE "MUS_MAIN"

// Nonzero makes the next pass of the main loop read the pointer's position and dispatch it as a
// press, without waiting for input.
char checkMouse = 0;

namespace {

// H_START to H_END must stay consecutive and in screen order, since the five buttons get their
// codes as H_START + i.
enum { H_MENU = 0, H_PALETTE = 1, H_START = 2, H_BACK = 3, H_PLAY = 4, H_FORWARD = 5, H_END = 6,
       H_TIES = 7, H_BARLINE = 8, H_ERASER = 9, H_RANGE = 10, H_DOTS = 11, H_SCROLLBAR = 12 };

// Graphics mode is closed before the sign-off is written, so that the text lands on the text
// screen.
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

    // The driver and fonts are linked into the program and must be registered before initgraph(),
    // which is given an empty path and so has no driver folder to load from.
    VERIFY(registerbgidriver(EGAVGA_driver) >= 0 && registerbgifont(sansserif_font) >= 0 && registerbgifont(small_font) >= 0);
    load_graphics();

    int gd = EGA64, gm = EGA64HI;
    initgraph(&gd, &gm, "");
    int err = graphresult();
    // This exit and the one for the mouse come before keepStart(), so they leave directly and not
    // through shutdown() with its keepEnd().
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

    // Thirteen regions follow: seven listed singly, five from the loop and the scroll bar.
    regionList scRegion(13);
    scRegion.add(17, 263, 80, 293, H_TIES);
    scRegion.add(81, 263, 144, 293, H_DOTS);
    scRegion.add(145, 263, 175, 293, H_BARLINE);
    scRegion.add(177, 263, 207, 293, H_ERASER);
    scRegion.add(209, 263, 239, 293, H_RANGE);
    scRegion.add(0, 0, 639, 9, H_MENU);
    scRegion.add(16, 230, 622, 260, H_PALETTE);
    // Buttons are 28 pixels apart: i = 2 covers x 72 to 98 and gets code 4, H_PLAY.
    for (int i = 0; i < 5; ++i)
        scRegion.add(16 + 28 * i, 195, 42 + 28 * i, 215, H_START + i);
    scRegion.add(staffScBar.x1, staffScBar.y1, staffScBar.x2, staffScBar.y2, H_SCROLLBAR);

    int bw, bh;
    iconSize(33, bw, bh);
    popOutMenuObj barPopMenu(145, 263, 29, 29, bw, bh, 6, 1, pxl[33], 5);

    menusPrepare(instructions);
    loadInstrumentSetting();

    refresh_screen();
    staff.activate();
    undoClear();
    memoryGuardInstall();
    deskOpenStartFile();
    if (keepStart())
        refresh_screen();   // a recovered melody took the staff

    checkMouse = 0;
    char done = 0;
    while (!done) {
        melodyKeepInOrder();
        // Closing the window asks the Quit question.
        if (quit_requested()) {
            // Cleared before asking; otherwise a user who declines to quit would be asked again on
            // every pass.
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
                // The request is left set here, so that the test at the top of the main loop finds
                // it and asks the question.
                if (quit_requested()) {
                    quit = 1;
                    break;
                }
                if (bioskey(1)) {
                    // bioskey(1) only looks at the buffer; bioskey(0) takes the key out.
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
            // undoKey() has the first claim on a key, and keyEntry() sees only what it declines.
            // The continue passes over the checkpoint at the foot of the loop.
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
            // Palette icons are 32 pixels wide from x = 16: a press at x = 100 gives 84 / 32 = 2,
            // and the right edge, 622, gives 18.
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
            // The region holds two icons: x 17 to 48 passes 0, x 49 to 80 passes 1. The dots
            // region is split the same way at 112.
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
            // Menu choices 0 to 3 are the kinds themselves; later ones skip kinds 4 and 5, so
            // choice 4 becomes kind 6.
            unsigned char kind = static_cast<unsigned char>(c <= 3 ? c : c + 2);
            barLineObj* bar = new barLineObj(kind);
            // Looked up before the insertion, so that only a group that the new bar line itself
            // splits is refused below.
            tupletObj* across = groupAcrossBar();
            // When nothing was inserted the bar still belongs to this code and is deleted here.
            if (!cursorIns(bar, 1)) {
                delete bar;
                checkMouse++;
            } else if (!across && groupAcrossBar()) {
                // a bar line never splits a tuplet group
                takeOut(bar);
                mouse.hide();
                staff.show(0);
                staff.showMelody(0);
                mouse.show();
                G_message(tupletMessage);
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
            // With a single item and no range there is nothing to drag over, so the else branch
            // selects item 0 directly and leaves checkMouse alone.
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
        // Each press that was dispatched ends here, even where its case did nothing, as an action
        // without changes adds no step.
        undoCheckpoint();      // what the press did is one step
    }
    shutdown();
    return 0;
}
