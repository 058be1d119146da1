// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/document.h"

#include <cstring>
#include <new>
#include <string>

#include <unistd.h>

#include "app/entry_point.h"
#include "app/menu_commands.h"
#include "app/out_of_memory.h"
#include "app/undo.h"
#include "interchange/formats.h"
#include "platform/devices.h"
#include "platform/instrument_synth.h"
#include "playback/instruments.h"
#include "playback/sound_file.h"
#include "score/items.h"
#include "staff/staff_view.h"
#include "toolkit/message_box.h"
#include "toolkit/mouse.h"
#include "tunefile/tune_file.h"

std::string filename = "TUNE00.MZK";

namespace {

// Those that follow the document (the window's title, the autosaved copy).
struct followers {
    void (*told[4])();
    int n;
};

followers& followerList()
{
    static followers f;
    return f;
}

// The melody's own file by a name that stays right after a change of
// directory.
std::string ownName(const char* name)
{
    if (!name || !*name || name[0] == '/')
        return name ? name : "";
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd))
        return name;
    return std::string(cwd) + "/" + name;
}

void kept(const char* name)
{
    undoSetName(ownName(name).c_str());
    undoMarkClean();
    for (int i = 0; i < followerList().n; ++i)
        followerList().told[i]();
}

} // namespace

void documentFollow(void (*told)())
{
    followers& f = followerList();
    if (f.n < 4)
        f.told[f.n++] = told;
}

const char* documentFile()
{
    return undoName();
}

int documentModified()
{
    return undoModified();
}

void documentOpened(const char* name)
{
    kept(name);
}

void documentSaved(const char* name)
{
    kept(name);
}

void freshSignatures()
{
    staff.stKey.set(0);
    staff.stKey.minor = 0;
    staff.stTime.set(4, 4);
    current_key.set(0);
    current_key.minor = 0;
    current_time.set(4, 4);
}

// The melody of the file fn, read in the format that the name `as` has
// (other programs' formats by the extension, tune files else).
// Memory that runs out while it is read gives none: the melody on the
// staff stays.
static musicItem* readTune(const char* fn, const char* as, importResultObj& imp)
{
    memoryMayFailObj mayFail;
    try {
        if (!formatOf(as))
            return loadMelody(fn);
        return importFileAs(fn, as, imp) ? nullptr : imp.first;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int openTune(const char* name)
{
    // Other programs' formats by the name's extension, tune files else.
    importResultObj imp;
    musicItem* m = readTune(name, name, imp);
    std::string opened = name;
    if (!m) {
        // A save in place that was cut short leaves the whole old content
        // beside it: it is offered.
        opened += ".bak";
        importResultObj bimp;
        musicItem* b = readTune(opened.c_str(), name, bimp);
        if (b) {
            const char* slash = std::strrchr(opened.c_str(), '/');
            std::string shown = slash ? slash + 1 : opened;
            if (shown.size() > 40)
                shown = shown.substr(0, 37) + "...";
            std::string q = "Open the backup " + shown + "? (Y/N)";
            int a = G_message(q.c_str());
            if (a == 'Y' || a == 'y') {
                m = b;
                imp = std::move(bimp);
            } else {
                delete b;
            }
        }
    }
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
    // A bass or treble clef that the file states is the staff's from now on,
    // as if chosen in the Options menu.
    if (imp.clef != importResultObj::clefUnstated)
        useClef(imp.clef == importResultObj::clefBass);
    // So is the instrument the file names, the nearest of the list, for
    // this run (the settings keep the one chosen in the dialog), when its
    // sounds are installed.
    if (imp.program >= 0 && plat::soundFontPath()) {
        chosenInstrument = nearestInstrument(imp.program);
        if (chosenInstrument > 0)
            instrument_open(plat::soundFontPath(), instruments[chosenInstrument].program);
    }
    mouse.hide();
    staff.show(0);
    staff.showMelody(0);
    mouse.show();
    entryReset();
    documentOpened(opened.c_str());
    if (imp.counts.any())
        G_message(imp.counts.text().c_str());
    return 1;
}

void documentRecovered(musicItem* m, const char* name)
{
    staff.deactivate();
    staff.setMelody(nullptr);
    staff.noRange();
    undoClear();                // the empty melody counts as the saved state
    staff.setMelody(m);
    freshSignatures();
    m->remapBars();
    undoSetName(name);
    undoCheckpoint();
    staff.activate();
}

static int saveTuneAs(const char* name);

int saveTune(const char* name)
{
    // Memory that runs out while a file is made is a failed save: the
    // melody stays, with its unsaved changes.
    memoryMayFailObj mayFail;
    try {
        return saveTuneAs(name);
    } catch (const std::bad_alloc&) {
        return 1;
    }
}

static int saveTuneAs(const char* name)
{
    if (soundFormatOf(name) != SOUND_NONE)
        return saveMelodySound(name, staff.getFirst(), tempo, chosenInstrument);
    if (formatOf(name)) {
        exportOptsObj o;
        o.tempo = tempo;
        o.bassClef = clefFD == F;
        if (chosenInstrument > 0)
            o.program = exportProgram(chosenInstrument);
        std::string notes;
        return exportFile(name, staff.getFirst(), o, notes);
    }
    return saveMelody(name, staff.getFirst());
}

int isTuneFile(const char* name)
{
    return soundFormatOf(name) == SOUND_NONE && !formatOf(name);
}

void addTuneExtension(std::string& name)
{
    std::size_t slash = name.find_last_of('/');
    if (name.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
        name += ".MZK";
}
