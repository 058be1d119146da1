// SPDX-License-Identifier: GPL-3.0-or-later
// Export and import: the formats by name, round trips through every format,
// what imports drop and round, and damaged or hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>
#include <zip.h>

#include "interchange/formats.h"
#include "score/melody_reader.h"
#include "tests/support/melody_text.h"
#include "tests/support/scratch_file.h"

namespace {

using chain = std::unique_ptr<musicItem>;

std::string exported(const char* ext, const std::string& m, exportOptsObj o = {})
{
    chain c(chainOf(m));
    const formatObj* f = formatOf(ext);
    EXPECT_NE(f, nullptr) << ext;
    std::string out, notes;
    EXPECT_EQ(f->write(c.get(), o, out, notes), 0) << ext;
    return out;
}

// The melody read from bytes, as text; "unreadable" when the reader fails.
std::string imported(const char* ext, const std::string& bytes, importResultObj* keep = nullptr)
{
    importResultObj r;
    std::string b = bytes;
    int s = formatOf(ext)->read(b, r);
    chain c(r.first);
    if (keep) {
        *keep = r;
        keep->first = nullptr;
    }
    return s ? "unreadable" : textOf(c.get());
}

// What sounds, in f256: one entry per note, tied runs merged, one per run
// of rests, and every key and time change.
std::string sounding(musicItem* first)
{
    melodyReadObj rd(first);
    readEventObj e;
    std::string s;
    bool joins = false, resting = false;
    unsigned long len = 0;
    auto close = [&]() {
        if (len) {
            s += '/';
            s += std::to_string(len);
            s += ' ';
        }
        len = 0;
    };
    while (rd.next(e)) {
        if (e.kind != RKrest)
            resting = false;
        if (e.kind == RKkey) {
            close();
            s += 'K';
            s += std::to_string(e.sharps);
            s += ' ';
        } else if (e.kind == RKtime) {
            close();
            s += 'T';
            s += std::to_string(e.bpm);
            s += '/';
            s += std::to_string(e.nwb);
            s += ' ';
        } else if (e.kind == RKnote || e.kind == RKrest) {
            if (!(joins && e.tiedFrom) && !(resting && e.kind == RKrest)) {
                close();
                s += e.kind == RKnote ? std::to_string(e.key) : std::string("r");
            }
            len += e.f256;
            joins = e.tieNext;
            resting = e.kind == RKrest;
        }
    }
    close();
    return s;
}

TEST(Formats, ChosenByExtensionInAnyCase)
{
    struct {
        const char* name;
        const char* ext; // null: a tune file
        bool reads;
    } cases[] = {
        {"a.mid", ".MID", true},         {"A.MIDI", ".MIDI", true},   {"x.MusicXML", ".MUSICXML", true},
        {"x.xml", ".XML", true},         {"song.mxl", ".MXL", true},  {"t.Abc", ".ABC", true},
        {"t.ly", ".LY", false},          {"TUNE00.MZK", nullptr, false}, {"dir.mid/tune", nullptr, false},
        {"noext", nullptr, false},       {"a.midx", nullptr, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const formatObj* f = formatOf(c.name);
        if (!c.ext) {
            EXPECT_EQ(f, nullptr);
            continue;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->ext, c.ext);
        EXPECT_TRUE(f->write);
        EXPECT_EQ(f->read != nullptr, c.reads);
    }
}

// Melodies as automatic barring leaves them, each ending in a bar line of a
// style every format states.
const char* const spelledTunes[] = {
    "k2 3/4 F4q A4q #A4 A4q | C5h. ~ | C5q D5e E5e |6",
    "k-3 4/4 E5q. D5e nE5 E5h | Rq bbB4 B4q ~ B4q Rq |2 k0 6/8 G4e. A4s B4e C5q. |3 A3q.. B3s C4e D4e |6",
    // The tie carries the sharp over the bar line; the F after it is natural.
    "k0 4/4 C5h. #F4 F4q ~ | F4q F4q F4h |6",
    // A sign the key already gives, shown all the same.
    "k2 2/4 #F5 F5q G5q | xC5 C5q bB4 B4e nB4 B4e |6",
    "k-7 1/4 C5s D5s E5t F5t G5x A5x B5x C6x | Rs. Rt C6x. D6x. Rx Rs |6",
    "k7 3/8 B3e. C4s D4e | Rq. |6",
};

TEST(RoundTrip, SpellingSurvivesMusicXmlAndAbc)
{
    for (const char* ext : {".musicxml", ".mxl", ".abc"}) {
        for (const char* m : spelledTunes) {
            SCOPED_TRACE(std::string(ext) + ": " + m);
            importResultObj r;
            EXPECT_EQ(imported(ext, exported(ext, m), &r), m);
            EXPECT_FALSE(r.counts.any()) << r.counts.text();
            EXPECT_EQ(r.tempo, 180u);
        }
    }
}

TEST(RoundTrip, MusicXmlKeepsHowTheMelodyEnds)
{
    // Without a closing bar line (after a short bar and after a full one),
    // with a plain one, without key and time.  Bar lines at the head and in
    // a row, a time signature only after the first bar.
    for (const char* m : {"k0 2/4 C5q D5q | E5q", "k0 2/4 C5q D5q | E5q F5q", "k0 2/4 C5q D5q | E5q F5q |",
                          "C5q D5q E5q F5q | G5q", "C5q D5q E5q F5q",
                          "k0 2/4 C5q D5q | |2 E5q F5q |7 |1", "| |3 k2 C5q D5q E5q F5q | | G5q",
                          "C5q D5q E5q F5q | 3/4 G5q A5q B5q |"}) {
        SCOPED_TRACE(m);
        EXPECT_EQ(imported(".musicxml", exported(".musicxml", m)), m);
    }
}

TEST(RoundTrip, MidiKeepsPitchesAndLengths)
{
    for (const char* m : spelledTunes) {
        SCOPED_TRACE(m);
        chain c(chainOf(m));
        importResultObj r;
        std::string bytes = exported(".mid", m);
        ASSERT_EQ(readMidi(bytes, r), 0);
        chain back(r.first);
        EXPECT_EQ(sounding(back.get()), sounding(c.get()));
        EXPECT_EQ(r.tempo, 180u);
        EXPECT_FALSE(r.counts.any()) << r.counts.text();
    }
    // The tempo is the beat's: 90 beats of an eighth a minute.
    exportOptsObj o;
    o.tempo = 90;
    importResultObj r;
    std::string bytes = exported(".mid", "k0 6/8 C5e D5e E5e", o);
    ASSERT_EQ(readMidi(bytes, r), 0);
    delete r.first;
    EXPECT_EQ(r.tempo, 90u);
}

TEST(Import, MidiIsSpelledForTheKey)
{
    // C major, then F major and D major: the black keys as sharps, then
    // flats, then sharps; a natural where the bar needs one.
    const char* m = "k0 4/4 #C5 C5q #D5 D5q nC5 C5q #A4 A4q | k-1 bA4 A4q bD5 D5q B4q nB4 B4q | "
                    "k2 F5q nF5 F5q #F5 F5q #A4 A4q |";
    EXPECT_EQ(imported(".mid", exported(".mid", m)), m);
}

std::string xmlScore(const std::string& measures, const std::string& more = "")
{
    return "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list><score-part id=\"P1\">"
           "<part-name>A</part-name></score-part></part-list><part id=\"P1\">" +
           measures + "</part>" + more + "</score-partwise>";
}

// A note of the given type and duration; extra goes before the pitch, or,
// after a '|', after the type.
std::string xmlNote(const char* step, int oct, const char* type, const std::string& extra = "",
                    const char* voice = "1", int duration = 6)
{
    return std::string("<note>") + extra.substr(0, extra.find('|')) + "<pitch><step>" + step + "</step><octave>" +
           std::to_string(oct) + "</octave></pitch><duration>" + std::to_string(duration) +
           "</duration><voice>" + voice + "</voice><type>" +
           type + "</type>" + (extra.find('|') == std::string::npos ? "" : extra.substr(extra.find('|') + 1)) +
           "</note>";
}

TEST(Import, MusicXmlTakesTheTopNoteOfTheFirstVoice)
{
    const std::string tuplet = "|<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                               "</time-modification>";
    // Six divisions a quarter; the tuplet's eighths take two each.
    std::string m = "<measure number=\"1\"><attributes><divisions>6</divisions><key><fifths>0</fifths></key>"
                    "<time><beats>2</beats><beat-type>4</beat-type></time></attributes>" +
                    xmlNote("C", 5, "quarter") + xmlNote("E", 5, "quarter", "<chord/>") +
                    xmlNote("A", 4, "quarter", "<chord/>") + "<backup><duration>6</duration></backup>" +
                    xmlNote("C", 3, "quarter", "", "2") + xmlNote("D", 5, "eighth", "<grace/>") +
                    xmlNote("G", 4, "quarter") + "</measure>" + "<measure number=\"2\">" +
                    xmlNote("C", 5, "eighth", tuplet, "1", 2) + xmlNote("D", 5, "eighth", tuplet, "1", 2) +
                    xmlNote("E", 5, "eighth", tuplet, "1", 2) + xmlNote("F", 5, "quarter") + "</measure>";
    importResultObj r;
    std::string got = imported(".musicxml", xmlScore(m, "<part id=\"P2\"></part>"), &r);
    // The triplet keeps its eighths, and the bar stays whole.
    EXPECT_EQ(got, "k0 2/4 E5q G4q | T3:2e C5e D5e E5e F5q |");
    EXPECT_EQ(r.counts.chordNotes, 2u);
    EXPECT_EQ(r.counts.voices, 1u);
    EXPECT_EQ(r.counts.graces, 1u);
    EXPECT_EQ(r.counts.tuplets, 0u);
    EXPECT_EQ(r.counts.lengths, 0u);
    EXPECT_EQ(r.counts.parts, 1u);
    // In words, on lines that fit the message box.
    EXPECT_EQ(r.counts.text(), "Left out: 2 chord notes, 1 grace note,\n"
                               "1 value of another voice, 1 other part.");
}

TEST(Import, AbcSkipsWhatALineCannotHold)
{
    const char* abc = "%abc-2.1\nX:7\nT:Reel\nM:4/4\nL:1/8\nQ:1/4=120\nK:G\n"
                      "V:1\n\"G\"!trill!G2 [DGB]2 {a}B2 .c2 | (3ded c2 z4 |\n"
                      "V:2\nC8 |\nV:1\nd>e f<g a2 g2 |]\n\nX:8\nK:C\nC\n";
    importResultObj r;
    std::string got = imported(".abc", abc, &r);
    EXPECT_EQ(got, "k1 4/4 \"G\" G4q B4q B4q C5q | T3:2e D5e E5e D5e C5q Rh | "
                   "D5e. E5s F5s G5e. A5q G5q |6");
    EXPECT_EQ(r.counts.chordNotes, 2u);
    EXPECT_EQ(r.counts.graces, 1u);
    EXPECT_EQ(r.counts.tuplets, 0u);
    EXPECT_EQ(r.counts.voices, 1u);
    EXPECT_EQ(r.counts.tunes, 1u) << "the tune after the first";
    EXPECT_EQ(r.tempo, 120u);
}

TEST(Import, AbcNoteTooShortToPlaceStartsNoTie)
{
    // Without a key or time item before it, the tie would head the melody;
    // after another note, it would join that note to the next.
    struct {
        const char* notes;
        const char* melody;
    } cases[] = {
        {"c0- d2|", "D5q |"},
        {"c/100000- d2|", "D5q |"},
        {"c c0- c2|", "C5e C5q |"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.notes);
        EXPECT_EQ(imported(".abc", std::string("X:1\nL:1/8\nK:none\n") + c.notes), c.melody);
    }
}

TEST(Import, AbcClefsChangeTheClefNeverTheKey)
{
    struct {
        const char* fields;
        const char* melody;
        int clef;
    } cases[] = {
        {"K:G clef=bass\n", "k1 G3q", importResultObj::clefBass},
        {"K:bass\n", "G3q", importResultObj::clefBass},
        {"K:D\n[K:bass3]", "k2 G3q", importResultObj::clefBass},
        {"K:Bb treble\n", "k-2 G3q", importResultObj::clefTreble},
        {"K:alto\n", "G3q", importResultObj::clefUnstated},
        {"K:F\n[K:tenor]", "k-1 G3q", importResultObj::clefUnstated},
        {"K:bass\n[K:Dm]", "k-1m G3q", importResultObj::clefBass},
        {"V:1 name=\"Bass\" clef=bass\nK:C\n", "k0 G3q", importResultObj::clefBass},
        {"V:T clef=treble\nV:B clef=bass\nK:C\n[V:T]", "k0 G3q", importResultObj::clefTreble},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.fields);
        importResultObj r;
        EXPECT_EQ(imported(".abc", std::string("X:1\nL:1/4\n") + c.fields + "G,\n", &r), c.melody);
        EXPECT_EQ(r.clef, c.clef);
    }
}

// A format 0 MIDI file of one track of raw events.
std::string smf(const std::string& track, unsigned division = 96)
{
    std::string s = "MThd";
    s += std::string("\0\0\0\6\0\0\0\1", 8);
    s.push_back((char)(division >> 8));
    s.push_back((char)division);
    s += "MTrk";
    uint32_t n = (uint32_t)track.size();
    for (int i = 3; i >= 0; i--)
        s.push_back((char)(n >> (8 * i)));
    return s + track;
}

std::string ev(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back((char)b);
    return s;
}

TEST(Import, MidiTakesTheTopNoteAndRoundsLengths)
{
    // At 96 ticks a quarter: C5 and E5 together (a chord), then G4 under a
    // long A4, a drum, a note let go a little early (played legato), and
    // running status.
    std::string t = ev({0, 0x90, 72, 90, 0, 0x90, 76, 90, 96, 0x80, 72, 0, 0, 0x80, 76, 0,
                        0, 0x90, 69, 90, 48, 0x90, 67, 90, 0, 0x99, 36, 100, 48, 0x80, 69, 0, 0, 0x80, 67, 0,
                        0, 0x90, 74, 90, 93, 74, 0, 3, 76, 90, 96, 76, 0, 0, 0xff, 0x2f, 0});
    importResultObj r;
    std::string got = imported(".mid", smf(t), &r);
    EXPECT_EQ(got, "k0 4/4 E5q A4q D5q E5q |");
    EXPECT_EQ(r.counts.chordNotes, 2u);
    EXPECT_EQ(r.counts.drums, 1u);
    EXPECT_EQ(r.counts.text(), "Left out: 2 chord notes, 1 drum note.");
    EXPECT_EQ(r.tempo, 0u);
}

// The model's messages while f runs.
template <class F> std::string messagesOf(F f)
{
    static std::string told;
    told.clear();
    musicMessageHook saved = musicMessage;
    musicMessage = [](const char* t) { told += std::string(t) + "\n"; };
    f();
    musicMessage = saved;
    return told;
}

TEST(Import, AccidentalsAreWeighedAgainstTheMelodysBars)
{
    // Where the melody's bar lines stand elsewhere than the file's (a
    // pickup, a short measure, a file with no bar lines), a sign that the
    // file's bar carries is restated and one it no longer carries is
    // cancelled: the notes sound as the file's.
    std::string fBar = ev({0, 0xff, 0x59, 2, 0xff, 0}); // F major
    for (int bar = 0; bar < 2; bar++)
        fBar += ev({0, 0x90, 71, 80, 96, 0x80, 71, 0, 0, 0x90, 70, 80, 96, 0x80, 70, 0,
                    0, 0x90, 69, 80, 0x81, 0x40, 0x80, 69, 0});
    fBar += ev({0, 0xff, 0x2f, 0});
    const std::string sharp = "<pitch><step>C</step><alter>1</alter><octave>5</octave></pitch>"
                              "<duration>1</duration><voice>1</voice><type>quarter</type><accidental>sharp</accidental>";
    struct {
        const char* what;
        const char* ext;
        std::string bytes;
        const char* sounds;
    } cases[] = {
        {"the pickup's bar line is left out: the G is restated after the melody's own", ".abc",
         "X:1\nM:6/8\nL:1/8\nK:Am\nE|a^ga A2g|\n", "K0 T6/8 64/32 81/32 80/32 81/32 69/64 80/32 "},
        {"no bar lines: B natural in two bars of F", ".mid", smf(fBar),
         "K-1 T4/4 71/64 70/64 69/128 71/64 70/64 69/128 "},
        {"a short measure: the C of the next is natural", ".musicxml",
         xmlScore("<measure number=\"0\"><attributes><divisions>1</divisions><time><beats>4</beats>"
                  "<beat-type>4</beat-type></time></attributes><note>" + sharp + "</note></measure>"
                  "<measure number=\"1\">" + xmlNote("C", 5, "quarter", "", "1", 1) +
                  xmlNote("D", 5, "half", "", "1", 2) + xmlNote("C", 5, "quarter", "", "1", 1) + "</measure>"),
         "T4/4 73/64 72/64 74/128 72/64 "},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        importResultObj r;
        std::string b = c.bytes;
        ASSERT_EQ(formatOf(c.ext)->read(b, r), 0);
        chain m(r.first);
        EXPECT_EQ(sounding(m.get()), c.sounds) << textOf(m.get());
    }
}

TEST(Import, OddLengthsOverABarLineKeepTheirTime)
{
    // Values of 128ths that cross a bar line are cut there into pieces the
    // model holds: no piece is longer, no later note moves, and the model
    // has nothing to complain of.
    std::string midi = ev({0, 0x90, 72, 80, 3, 0x80, 72, 0, 0, 0x90, 74, 80}) + ev({0x83, 0x00, 0x80, 74, 0}) +
                       ev({0, 0x90, 76, 80, 96, 0x80, 76, 0, 0, 0xff, 0x2f, 0});
    struct {
        const char* what;
        const char* ext;
        std::string bytes;
        const char* sounds;
    } cases[] = {
        {"ABC in 128ths", ".abc", "X:1\nM:4/4\nL:1/128\nK:C\nC19 D173 E32|\n", "K0 T4/4 60/38 62/346 64/64 "},
        {"MIDI a 128th off the beat", ".mid", smf(midi), "K0 T4/4 72/2 74/256 76/64 "},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        importResultObj r;
        std::string b = c.bytes;
        std::string told = messagesOf([&] { ASSERT_EQ(formatOf(c.ext)->read(b, r), 0); });
        chain m(r.first);
        EXPECT_EQ(sounding(m.get()), c.sounds) << textOf(m.get());
        EXPECT_EQ(told, "");
        EXPECT_EQ(r.counts.lengths, 0u);
    }
}

TEST(Import, MusicXmlLastMeasureEndsAsItStates)
{
    // Another program's last measure with no barline ends in a plain one,
    // as MusicXML has it; one that states none ends open.
    const std::string full = "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>2</beats>"
                             "<beat-type>4</beat-type></time></attributes>" +
                             xmlNote("C", 5, "quarter", "", "1", 1) + xmlNote("D", 5, "quarter", "", "1", 1);
    EXPECT_EQ(imported(".musicxml", xmlScore(full + "</measure>")), "2/4 C5q D5q |");
    EXPECT_EQ(imported(".musicxml",
                       xmlScore(full + "<barline location=\"right\"><bar-style>none</bar-style></barline></measure>")),
              "2/4 C5q D5q");
}

TEST(Import, TupletsLeaveTheValuesAfterThemWhole)
{
    // Six triplet eighths fill half a bar; summed as fractions of a unit
    // they come back to the half only nearly, which must round nothing
    // after them (a bar of other values before them shows it), whether the
    // groups are held or, as ten in the time of eight, rounded.
    auto measures = [](const char* actual, const char* normal, std::initializer_list<const char*> steps, int dur,
                       const char* after) {
        std::string tuplet = std::string("|<time-modification><actual-notes>") + actual +
                             "</actual-notes><normal-notes>" + normal + "</normal-notes></time-modification>";
        std::string m2;
        for (const char* step : steps)
            m2 += xmlNote(step, 5, "eighth", tuplet, "1", dur);
        return xmlScore("<measure number=\"1\"><attributes><divisions>15</divisions><time><beats>4</beats>"
                        "<beat-type>4</beat-type></time></attributes>" +
                        xmlNote("C", 4, "whole", "", "1", 60) + "</measure><measure number=\"2\">" + m2 + after +
                        "</measure><measure number=\"3\">" + xmlNote("G", 5, "whole", "", "1", 60) + "</measure>");
    };

    struct {
        const char* what;
        const char* ext;
        std::string bytes;
        const char* melody;   // null: rounded, the last bar whole
        unsigned rounded;
    } cases[] = {
        {"ABC", ".abc", "X:1\nM:4/4\nL:1/8\nK:C\nC8|(3GAB (3cde f4|g8|\n",
         "k0 4/4 C4w | T3:2e G4e A4e B4e T3:2e C5e D5e E5e F5h | G5w |", 0},
        {"MusicXML", ".musicxml",
         measures("3", "2", {"G", "A", "B", "C", "D", "E"}, 5, xmlNote("F", 5, "half", "", "1", 30).c_str()),
         "4/4 C4w | T3:2e G5e A5e B5e T3:2e C5e D5e E5e F5h | G5w |", 0},
        {"ABC, ten in the time of eight", ".abc", "X:1\nM:4/4\nL:1/8\nK:C\nC8|(10:8:10GABcdefgab|g8|\n", nullptr,
         10},
        {"MusicXML, ten in the time of eight", ".musicxml",
         measures("10", "8", {"G", "A", "B", "C", "D", "E", "F", "G", "A", "B"}, 6, ""), nullptr, 10},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        importResultObj r;
        std::string got = imported(c.ext, c.bytes, &r);
        if (c.melody) {
            EXPECT_EQ(got, c.melody);
            EXPECT_EQ(r.counts.text(), "");
        } else {
            EXPECT_TRUE(got.find("4/4 C4w | ") != std::string::npos && got.ends_with(" | G5w |")) << got;
            EXPECT_EQ(std::count(got.begin(), got.end(), '|'), 3) << got;
            EXPECT_EQ(r.counts.text(), "Rounded: " + std::to_string(c.rounded) + " tuplet values.");
        }
        EXPECT_EQ(r.counts.tuplets, c.rounded);
    }
}

TEST(Import, ATieHoldsOverAKeyOrTimeThatChangesNothing)
{
    // The model carries no tie over a key or time item: one that changes
    // nothing is left out and the tie holds; one that changes something
    // keeps its place, and the tie it breaks is said to be left out.
    auto xml = [](const char* attributes) {
        return xmlScore("<measure number=\"1\"><attributes><divisions>1</divisions><key><fifths>0</fifths></key>"
                        "<time><beats>2</beats><beat-type>4</beat-type></time></attributes>" +
                        xmlNote("C", 5, "quarter", "", "1", 1) +
                        xmlNote("E", 5, "quarter", "|<notations><tied type=\"start\"/></notations>", "1", 1) +
                        "</measure><measure number=\"2\"><attributes>" + attributes + "</attributes>" +
                        xmlNote("E", 5, "half", "|<notations><tied type=\"stop\"/></notations>", "1", 2) +
                        "</measure>");
    };
    struct {
        const char* what;
        const char* ext;
        std::string bytes;
        const char* melody;
        unsigned ties;
    } cases[] = {
        {"ABC, the same time", ".abc", "X:1\nM:3/4\nL:1/8\nK:C\nc4 e2-|[M:3/4] e6|\n", "k0 3/4 C5h E5q ~ | E5h. |", 0},
        {"ABC, the same key", ".abc", "X:1\nM:3/4\nL:1/8\nK:C\nc4 e2-|[K:C] e6|\n", "k0 3/4 C5h E5q ~ | E5h. |", 0},
        {"ABC, another time", ".abc", "X:1\nM:3/4\nL:1/8\nK:C\nc4 e2-|[M:4/4] e8|\n", "k0 3/4 C5h E5q | 4/4 E5w |",
         1},
        {"ABC, another key", ".abc", "X:1\nM:3/4\nL:1/8\nK:C\nc4 e2-|[K:G] e6|\n", "k0 3/4 C5h E5q | k1 E5h. |", 1},
        {"MusicXML, the key stated again", ".musicxml", xml("<key><fifths>0</fifths></key>"),
         "k0 2/4 C5q E5q ~ | E5h |", 0},
        {"MusicXML, the time stated again", ".musicxml", xml("<time><beats>2</beats><beat-type>4</beat-type></time>"),
         "k0 2/4 C5q E5q ~ | E5h |", 0},
        {"MusicXML, another key", ".musicxml", xml("<key><fifths>-1</fifths></key>"), "k0 2/4 C5q E5q | k-1 E5h |", 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        importResultObj r;
        EXPECT_EQ(imported(c.ext, c.bytes, &r), c.melody);
        EXPECT_EQ(r.counts.ties, c.ties);
        EXPECT_EQ(r.counts.text(), c.ties ? "Left out: 1 tie over a key or time change." : "");
    }
}

TEST(Import, MusicXmlTimeComesFromDurationsBackupAndForward)
{
    const std::string head = "<attributes><divisions>2</divisions><time><beats>3</beats><beat-type>4</beat-type>"
                             "</time></attributes>";
    auto note = [](const char* step, int dur, const char* type, const char* voice = nullptr) {
        return std::string("<note><pitch><step>") + step + "</step><octave>5</octave></pitch><duration>" +
               std::to_string(dur) + "</duration>" + (voice ? std::string("<voice>") + voice + "</voice>" : "") +
               "<type>" + type + "</type></note>";
    };
    auto move = [](const char* what, int dur) {
        return std::string("<") + what + "><duration>" + std::to_string(dur) + "</duration></" + what + ">";
    };
    struct {
        const char* what;
        std::string measures;
        const char* melody;
        unsigned voices;
    } cases[] = {
        {"a duration that is not the type's", note("C", 4, "quarter") + note("D", 2, "half"), "3/4 C5h D5q |", 0},
        {"a measure rest of type whole in 3/4",
         "<note><rest measure=\"yes\"/><duration>6</duration><type>whole</type></note>", "3/4 Rh. |", 0},
        {"a second layer after a backup, with no voice element", note("C", 2, "quarter") + note("D", 4, "half") +
             move("backup", 6) + note("A", 6, "half"),
         "3/4 C5q D5h |", 1},
        {"a forward in the line is a rest", note("C", 2, "quarter") + move("forward", 2) + note("E", 2, "quarter"),
         "3/4 C5q Rq E5q |", 0},
        {"the line ends before another voice: a rest to the end of the measure",
         note("C", 2, "quarter", "1") + move("backup", 2) + note("G", 6, "half", "2"), "3/4 C5q Rh |", 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        importResultObj r;
        EXPECT_EQ(imported(".musicxml", xmlScore("<measure number=\"1\">" + head + c.measures + "</measure>"), &r),
                  c.melody);
        EXPECT_EQ(r.counts.voices, c.voices);
    }
}

TEST(Import, RepeatSignsAndEndingsAreRead)
{
    // Start, end and both-sides repeats and endings are the melody's; a
    // repeat's heavy line is the sign's own.
    const std::string repeatBar = "<barline location=\"left\"><bar-style>heavy-light</bar-style>"
                                  "<repeat direction=\"forward\"/></barline>";
    const std::string endBar = "<barline location=\"right\"><bar-style>light-heavy</bar-style>"
                               "<ending number=\"1\" type=\"stop\"/><repeat direction=\"backward\"/></barline>";
    struct {
        const char* what;
        const char* ext;
        std::string bytes;
        const char* melody;
    } cases[] = {
        {"ABC: start, end and both, and two endings", ".abc", "X:1\nL:1/4\nK:C\n|:CDEF:|[1 G4::A4|2 B4|]\n",
         "k0 |[ C4q D4q E4q F4q |] E1/1 G4w |[] A4w | E2/1 B4w |6"},
        {"MusicXML: a start, an ending and an end", ".musicxml",
         xmlScore("<measure number=\"1\">" + repeatBar + xmlNote("C", 5, "whole", "", "1", 4) +
                  "</measure><measure number=\"2\"><barline location=\"left\"><ending number=\"1\" type=\"start\"/>"
                  "</barline>" + xmlNote("D", 5, "whole", "", "1", 4) + endBar + "</measure>"),
         "|[ C5w | E1/1 D5w |]"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        importResultObj r;
        EXPECT_EQ(imported(c.ext, c.bytes, &r), c.melody);
        EXPECT_EQ(r.counts.text(), "");
    }
}

TEST(Import, DamagedFilesAreUnreadable)
{
    struct {
        const char* ext;
        std::string bytes;
    } cases[] = {
        {".mid", ""},
        {".mid", "MThd"},
        {".mid", smf(ev({0, 0x90, 60}))},                          // cut inside an event
        {".mid", smf(ev({0, 0x40, 0, 0x80, 60, 0}))},              // data before any status
        {".mid", smf(ev({0, 0xff, 0x2f, 0}))},                     // no notes at all
        {".mid", smf(ev({0, 0x90, 60, 9, 0xff, 0xff, 0xff, 0xff, 0x7f}))}, // a delta of five bytes
        {".mid", std::string("MThd\0\0\0\6\0\1\0\1\xe7\x28", 14)}, // time code division
        {".musicxml", ""},
        {".musicxml", "<score-partwise><part><measure>"},
        {".musicxml", "<score-timewise/>"},
        {".musicxml", xmlScore("<measure>" + xmlNote("H", 4, "quarter") + "</measure>")},
        {".musicxml", xmlScore("<measure>" + xmlNote("C", 12, "quarter") + "</measure>")},
        // Damage after the melody's part, which is read as it streams by.
        {".musicxml", xmlScore("<measure>" + xmlNote("C", 4, "quarter") + "</measure>", "<part><measure>")},
        {".musicxml", xmlScore("<measure>" + xmlNote("C", 4, "quarter") + "</measure>") + "<score-partwise/>"},
        {".mxl", ""},
        {".mxl", "PK\3\4 not a zip"},
        {".abc", ""},
        {".abc", "X:1\nT:no key\n\nCDE\n"},
    };
    for (auto& c : cases) {
        std::string trace = c.ext;
        trace += ' ';
        trace += c.bytes.substr(0, 40);
        SCOPED_TRACE(trace);
        EXPECT_EQ(imported(c.ext, c.bytes), "unreadable");
    }
}

TEST(Import, MusicXmlFilesAreReadAsTheyStreamBy)
{
    const std::string m = "k2 3/4 F4q ~ F4q #G4 G4e. Rs | C5h. |";
    std::string path = scratchFile("stream");
    ASSERT_FALSE(path.empty());
    std::string xml = path + ".musicxml";
    std::string bytes = exported(".musicxml", m);
    auto write = [&](const std::string& b) {
        std::FILE* f = std::fopen(xml.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    };
    write(bytes);
    importResultObj r;
    ASSERT_EQ(importFile(xml.c_str(), r), 0);
    chain c(r.first);
    EXPECT_EQ(textOf(c.get()), imported(".musicxml", bytes));
    // Cut short after the melody's last note: the document is not whole.
    write(bytes.substr(0, bytes.rfind("</part>")));
    importResultObj cut;
    EXPECT_EQ(importFile(xml.c_str(), cut), 1);
    EXPECT_EQ(cut.first, nullptr);
    std::remove(xml.c_str());
    std::remove(path.c_str());
}

TEST(RoundTrip, ALongMelodyComesBackFromCompressedMusicXml)
{
    // 450,000 items: the score unpacks to more than the container may.
    musicItem* head = chainOf("4/4");
    musicItem* last = head;
    for (int bar = 0; bar < 90000; bar++)
        for (const char* t : {"C4q", "E4q", "G4q", "C5q", "|"}) {
            last->Pnext = itemOf(t);
            last = last->Pnext;
        }
    head->remapBars();
    chain c(head);
    std::string bytes, notes;
    ASSERT_EQ(writeMxl(head, exportOptsObj{}, bytes, notes), 0);
    importResultObj r;
    ASSERT_EQ(readMxl(bytes, r), 0);
    chain back(r.first);
    EXPECT_EQ(textOf(back.get()), textOf(head));
}

TEST(Import, HostileFilesStayBounded)
{
    // A billion ticks between two notes: the rest is cut to sixteen whole
    // notes and counted.
    std::string t = ev({0, 0x90, 60, 90, 96, 0x80, 60, 0});
    for (int i = 0; i < 4; i++)
        t += ev({0xff, 0xff, 0xff, 0x7f, 0xff, 0x01, 0}); // deltas on text events
    t += ev({0, 0x90, 62, 90, 96, 0x80, 62, 0});
    importResultObj r;
    std::string file = smf(t);
    ASSERT_EQ(readMidi(file, r), 0);
    chain c(r.first);
    EXPECT_LT(c->numItems(), 200u);
    EXPECT_EQ(r.counts.lengths, 1u);

    // A thousand bars of rest asked for by every five bytes: the melody is
    // cut at two million items (and the bar lines of automatic barring).
    std::string rests = "X:1\nM:4/4\nK:C\n";
    for (int i = 0; i < 3000; i++)
        rests += "Z999 ";
    importResultObj many;
    ASSERT_EQ(readAbc(rests, many), 0);
    chain mc(many.first);
    EXPECT_LT(mc->numItems(), 2100000u); // with the bar lines automatic barring adds
    EXPECT_GT(many.counts.other, 0u);

    // XML a million elements deep.
    std::string deep = "<score-partwise><part id=\"P1\"><measure>";
    for (int i = 0; i < 1000000; i++)
        deep += "<a>";
    for (int i = 0; i < 1000000; i++)
        deep += "</a>";
    deep += "</measure></part></score-partwise>";
    importResultObj d;
    readMusicXml(deep, d);
    delete d.first;

    // Entities: one that names a file is not read (the note it holds stays
    // out), and ones that multiply each other are not expanded without end.
    char dir[] = "/tmp/mdk-xml-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string secret = std::string(dir) + "/note.xml";
    {
        std::FILE* f = std::fopen(secret.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(xmlNote("G", 4, "quarter").c_str(), f);
        std::fclose(f);
    }
    std::string body = xmlScore("<measure>" + xmlNote("C", 4, "quarter") + "&secret;</measure>");
    std::string external = "<?xml version=\"1.0\"?><!DOCTYPE score-partwise [<!ENTITY secret SYSTEM \"file://" +
                           secret + "\">]>" + body.substr(body.find("<score-partwise"));
    std::string got = imported(".musicxml", external);
    EXPECT_EQ(got.find("G4"), std::string::npos) << got;
    std::remove(secret.c_str());
    rmdir(dir);

    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE score-partwise [<!ENTITY a0 \"ha\">";
    // Each level names the one below it ten times.
    for (int i = 1; i < 30; i++) {
        std::string ten;
        for (int k = 0; k < 10; k++)
            ten += "&a" + std::to_string(i - 1) + ";";
        laughs += "<!ENTITY a" + std::to_string(i) + " \"" + ten + "\">";
    }
    laughs += "]>" + xmlScore("<measure>" + xmlNote("C", 4, "quarter") +
                              "<direction><words>&a29;</words></direction></measure>")
                         .substr(std::strlen("<?xml version=\"1.0\"?>"));
    importResultObj lr;
    std::string lb = laughs;
    readMusicXml(lb, lr);
    delete lr.first;

    // A compressed score that unpacks to far more than any tune: refused
    // once it passes the limit.
    struct zeros {
        zip_uint64_t left = 200u << 20;
    } z;
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* buf = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t* a = zip_open_from_source(buf, ZIP_TRUNCATE, &err);
    ASSERT_NE(a, nullptr);
    zip_source_keep(buf);
    zip_source_t* src = zip_source_function(
        a,
        [](void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) -> zip_int64_t {
            auto* zz = static_cast<zeros*>(ud);
            switch (cmd) {
            case ZIP_SOURCE_OPEN:
                zz->left = 200u << 20;
                return 0;
            case ZIP_SOURCE_READ: {
                zip_uint64_t n = len < zz->left ? len : zz->left;
                std::memset(data, ' ', n);
                zz->left -= n;
                return (zip_int64_t)n;
            }
            case ZIP_SOURCE_CLOSE:
            case ZIP_SOURCE_FREE:
                return 0;
            case ZIP_SOURCE_STAT: {
                auto* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);
                return sizeof(*st);
            }
            case ZIP_SOURCE_ERROR:
                return 2 * sizeof(int);
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                return -1;
            }
        },
        &z);
    ASSERT_GE(zip_file_add(a, "score.musicxml", src, 0), 0);
    ASSERT_EQ(zip_close(a), 0);
    std::string bomb;
    ASSERT_EQ(zip_source_open(buf), 0);
    char b[65536];
    zip_int64_t n;
    while ((n = zip_source_read(buf, b, sizeof b)) > 0)
        bomb.append(b, (size_t)n);
    zip_source_close(buf);
    zip_source_free(buf);
    EXPECT_LT(bomb.size(), 2u << 20);
    EXPECT_EQ(imported(".mxl", bomb), "unreadable");
}

TEST(Export, TimeSignaturesAFormatCannotStateAreWrittenAsTheNearest)
{
    for (const char* ext : {".mid", ".musicxml", ".abc", ".ly"}) {
        SCOPED_TRACE(ext);
        chain c(chainOf("k0 3/5 C5q D5q"));
        std::string out, notes;
        ASSERT_EQ(formatOf(ext)->write(c.get(), exportOptsObj{}, out, notes), 0);
        EXPECT_EQ(notes, "time 3/5 written as 3/4\n");
    }
}

} // namespace
