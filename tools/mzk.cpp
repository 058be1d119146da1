// SPDX-License-Identifier: GPL-3.0-or-later
// mzk: a small tool over tune files.
//
//   mzk dump FILE        print the chain of FILE, one item a line
//   mzk autobar IN OUT   bar IN automatically (4/4 until the first time
//                        signature), check its ties and save it as OUT
//   mzk export IN OUT    write IN as MIDI, MusicXML, ABC or LilyPond
//   mzk import IN OUT    read MIDI, MusicXML or ABC into the tune file OUT
//   mzk print, render, wav: the tune on paper and as sound
// Options may stand anywhere after the command; a call that cannot be
// carried out says why in one line, then shows the usage (status 2).
#include <cstdio>
#include <string>

#include "score/items.h"
#include "score/notation.h"
#include "tools/mzk_call.h"
#include "tools/mzk_interchange.h"
#include "tunefile/tune_file.h"
#include "tools/mzk_paper.h"
#include "tools/mzk_sound.h"

#ifndef MELODECK_VERSION
#define MELODECK_VERSION "1.0"
#endif

static const char* const valueNames[8] = {
    "whole", "half", "quarter", "eighth", "sixteenth", "thirty2nd", "sixty4th", "one28th",
};
static const char* const accNames[5] = {"doubleFlat", "flat", "natural", "sharp", "doubleSharp"};
static const char letters[] = "?CDEFGAB";

static const char* valueName(unsigned te)
{
    return te < 8 ? valueNames[te] : "?";
}

static const char* accName(unsigned a)
{
    return a < 5 ? accNames[a] : "?";
}

static char letter(unsigned p)
{
    return p < 8 ? letters[p] : '?';
}

static void usage(std::FILE* to)
{
    std::fputs("Usage: mzk COMMAND [OPTION]... FILE...\n"
               "Options may stand before, between or after the file names; -- ends them.\n"
               "Commands:\n"
               "  dump FILE        print the items of the tune file FILE, one a line:\n"
               "                   rest VALUE DOTS, note VALUE DOTS LETTEROCTAVE, time BPM/NWB,\n"
               "                   key SHARPS, acc ACCIDENTAL LETTEROCTAVE, bar THICK, tie\n"
               "  autobar IN OUT   put automatic bar lines into the tune IN (4/4 until its\n"
               "                   first time signature), remove ties that join nothing,\n"
               "                   and save the result as OUT\n"
               "  export IN OUT [--tempo N] [--title TEXT] [--instrument NAME]\n"
               "                   write the tune IN as OUT in the format of OUT's extension:\n"
               "                   .mid, .musicxml, .mxl, .abc or .ly (tempo in beats a minute,\n"
               "                   played on the instrument, the speaker unless given)\n"
               "  import IN OUT    read IN (.mid, .midi, .musicxml, .xml, .mxl, .abc) and save\n"
               "                   it as the tune file OUT; what was dropped goes to the error output,\n"
               "                   the instrument the file names to the output\n"
               "  print IN OUT [--title TEXT]\n"
               "                   print the tune IN under the title: OUT.prn gets the\n"
               "                   printer's bytes, OUT.pdf and OUT.png the pages\n"
               "  render IN OUT    render the printer's bytes IN as pages, OUT.pdf or OUT.png\n"
               "  engrave IN OUT [--title TEXT] [--tempo N] [--clef treble|bass]\n"
               "                 [--paper a4|letter] [--dpi N]\n"
               "                   engrave the tune IN as printed music: OUT.pdf, OUT.svg or\n"
               "                   OUT.png (one file a page, 300 dpi unless told)\n"
               "  wav IN OUT [--tempo N] [--instrument NAME]\n"
               "                   the tune IN as sound at N beats a minute (180 unless\n"
               "                   given) on the instrument (Speaker unless given: Piano,\n"
               "                   Flute, Recorder, Whistle, Violin, Cello, Clarinet, Oboe,\n"
               "                   Trumpet, Accordion, Nylon guitar, Harp, Voice, Organ,\n"
               "                   Music box): OUT.wav or OUT.flac, 48 kHz 16-bit mono\n"
               "  --help           show this text\n"
               "  --version        show the version\n",
               to);
}

static int dump(const char* fn)
{
    musicItem* first = loadMelody(fn);
    if (!first) {
        std::fputs("Unable to open file.\n", stderr);
        return 1;
    }
    for (musicItem* p = first; p; p = p->next()) {
        switch (p->type()) {
        case Trest: {
            restObj* r = static_cast<restObj*>(p);
            std::printf("rest %s %u\n", valueName(r->getTimeExp()), r->getDots());
            break;
        }
        case Tnote: {
            noteObj* n = static_cast<noteObj*>(p);
            std::printf("note %s %u %c%u\n", valueName(n->getTimeExp()), n->getDots(),
                        letter(n->getPitch()), n->getOctave());
            break;
        }
        case Ttime: {
            timeChangeObj* t = static_cast<timeChangeObj*>(p);
            std::printf("time %u/%u\n", t->getBpm(), t->getNwb());
            break;
        }
        case Tkey: {
            keyChangeObj* k = static_cast<keyChangeObj*>(p);
            std::printf("key %d%s\n", (int)(char)*k, k->minor ? " minor" : "");
            break;
        }
        case Tacc: {
            accidentalObj* a = static_cast<accidentalObj*>(p);
            std::printf("acc %s %c%u\n", accName(a->getAcc()), letter(a->getPitch()), a->getOctave());
            break;
        }
        case Tbar: {
            barLineObj* b = static_cast<barLineObj*>(p);
            std::printf("bar %u%s%s%s\n", b->howThick(), (b->marks & BMstartRepeat) ? " start-repeat" : "",
                        (b->marks & BMendRepeat) ? " end-repeat" : "", (b->marks & BMpickup) ? " pickup" : "");
            break;
        }
        case Ttie:
            std::puts("tie");
            break;
        case Tending: {
            endingObj* e = static_cast<endingObj*>(p);
            char passes[16];
            unsigned n = 0;
            for (unsigned i = 1; i <= 8; ++i)
                if (e->takes(i)) {
                    if (n)
                        passes[n++] = ',';
                    passes[n++] = (char)('0' + i);
                }
            passes[n] = 0;
            std::printf("ending %s bars %u\n", passes, (unsigned)e->bars);
            break;
        }
        case Ttuplet: {
            tupletObj* t = static_cast<tupletObj*>(p);
            std::printf("tuplet %u:%u %s\n", (unsigned)t->n, (unsigned)t->m, valueName(t->base));
            break;
        }
        case Tchord:
            std::printf("chord %s\n", static_cast<chordSymbolObj*>(p)->text);
            break;
        case Tlyric: {
            lyricObj* l = static_cast<lyricObj*>(p);
            std::printf("lyric %s%s%s\n", l->text, (l->flags & LFhyphen) ? " hyphen" : "",
                        (l->flags & LFextender) ? " extender" : "");
            break;
        }
        default:
            break;
        }
    }
    delete first;
    return std::fflush(stdout) == 0 ? 0 : 1;
}

static int autobar(const char* in, const char* out)
{
    musicItem* first = loadMelody(in);
    if (!first) {
        std::fputs("Unable to open file.\n", stderr);
        return 1;
    }
    current_time.set(4, 4);
    unsigned numNotes = first->numItems();
    first->remapBars();
    first->autoBar(first, numNotes);
    checkTies(first);
    int r = saveMelody(out, first);
    delete first;
    if (r != 0) {
        std::fputs("Unable to save file.\n", stderr);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    mzkCall call;
    std::string why;
    int r = parseMzkCall(argc - 1, argv + 1, call, why);
    if (r == 0) {
        switch (call.command) {
        case mzkCall::HELP:
            usage(stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case mzkCall::VERSION:
            std::printf("mzk %s\n", MELODECK_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case mzkCall::DUMP: r = dump(call.in); break;
        case mzkCall::AUTOBAR: r = autobar(call.in, call.out); break;
        case mzkCall::EXPORT: r = mzkExport(call); break;
        case mzkCall::IMPORT: r = mzkImport(call); break;
        case mzkCall::PRINT: r = mzkPrint(call); break;
        case mzkCall::RENDER: r = mzkRender(call); break;
        case mzkCall::WAV: r = mzkWav(call); break;
        case mzkCall::ENGRAVE: r = mzkEngrave(call); break;
        default: r = 2; break;
        }
        if (r != 2)
            return r;
    } else {
        std::fprintf(stderr, "%s\n", why.c_str());
    }
    usage(stderr);
    return 2;
}
