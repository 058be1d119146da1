// SPDX-License-Identifier: GPL-3.0-or-later
// Pickups, repeats and endings, tuplets, chord symbols, lyrics and minor
// keys read from ABC and MusicXML files written by hand, as the tunes'
// musicians write them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "interchange/formats.h"
#include "tests/support/melody_text.h"

namespace {

using chain = std::unique_ptr<musicItem>;

// The melody read from bytes, as text, and what the import says.
std::string imported(const char* ext, const std::string& bytes, std::string* said = nullptr)
{
    importResultObj r;
    std::string b = bytes;
    int s = formatOf(ext)->read(b, r);
    // The chain takes the head before the status is looked at, so it is deleted on either return
    // below; a null head does no harm in a unique_ptr.
    chain c(r.first);
    if (said)
        *said = r.counts.text();
    return s ? "unreadable" : textOf(c.get());
}

// One row of a test table. An empty said means the import must report nothing dropped, rounded or
// cut; bytes owns its text because the helpers below build it at run time.
struct caseObj {
    const char* what;
    std::string bytes;
    // The melody in the form textOf writes. k-2m is two flats, minor; k1 is one sharp, major. A4e
    // is a pitch with its octave and value (w, h, q, e, s from whole to sixteenth, a dot for
    // dotted), R a rest, ~ a tie. |[ opens a repeat, |] closes one and |[] does both; p marks the
    // bar line after a pickup and a digit its style. E13/1 is an ending for passes 1 and 3, one
    // bar long; T3:2e is a group of three eighths in the time of two.
    const char* melody;
    const char* said;
};

void check(const char* ext, const caseObj& c)
{
    SCOPED_TRACE(c.what);
    std::string said;
    // This comparison has to come first: the call inside it fills said, which the next one reads.
    EXPECT_EQ(imported(ext, c.bytes, &said), c.melody);
    EXPECT_EQ(said, c.said);
}

// K: ends an ABC header, so fields must have it last. The line breaks around fields are added
// here, while body brings its own, since some bodies go on with w: lines.
std::string abc(const std::string& fields, const std::string& body)
{
    return "X:1\nT:Tune\n" + fields + "\n" + body;
}

TEST(AbcNotation, FolkTunesKeepTheirPickupsRepeatsEndingsAndChords)
{
    // In the jig L:1/8 makes G2 a quarter, and |1 and :|2 open endings without a bracket. In the
    // hornpipe (3:2:2d2c puts two notes worth three eighths into the time of two, so the last bar
    // is still full: 2 + 2 + 2 + 2 eighths. In the last case the signs on both sides of the line
    // break must become one |[], not two bar lines with an empty bar between.
    const caseObj cases[] = {
        {"a jig with an upbeat, chords and two endings",
         abc("R:jig\nM:6/8\nL:1/8\nK:G", "D|:\"G\"GAG GAB|\"D\"ABA ABd|1\"C\"edB \"D\"dBA:|2\"D\"AGF \"G\"G2A||\n"),
         "k1 6/8 D4e |[p \"G\" G4e A4e G4e G4e A4e B4e | \"D\" A4e B4e A4e A4e B4e D5e | E1/1 \"C\" E5e D5e B4e "
         "\"D\" D5e B4e A4e |] E2/1 \"D\" A4e G4e F4e \"G\" G4q A4e |2",
         ""},
        {"a hornpipe's triplets, one of a quarter and an eighth",
         abc("R:hornpipe\nM:4/4\nL:1/8\nK:D", "(3ABc|d2 (3fed c2 (3ABc|d2 z2 (3:2:2d2c B2|]\n"),
         "k2 4/4 T3:2e A4e B4e C5e |p D5q T3:2e F5e E5e D5e C5q T3:2e A4e B4e C5e | D5q Rq T3:2e D5q C5e B4q |6", ""},
        {"the B part's repeat starts on the A part's closing bar line",
         abc("M:2/4\nL:1/4\nK:C", "|:CD:|\n|:EF:|\n"), "k0 2/4 |[ C4q D4q |[] E4q F4q |]", ""},
    };
    for (const caseObj& c : cases)
        check(".abc", c);
}

TEST(AbcNotation, RepeatAndEndingSigns)
{
    const std::string f = "M:2/4\nL:1/4\nK:C";
    // The list 1,3 gives E13 and the range 1-3 gives E123. An ending runs until its repeat closes
    // or a double bar comes: |1 E F|G A:| is E1/2, and c d|| is E2/1 with e f outside it. Where a
    // sign cannot be held the notes stay: pass 9 loses its ending but keeps the closing repeat,
    // and |::CD::| becomes a plain repeat with one sign counted at each end.
    const caseObj cases[] = {
        {"[1 and [2 standing apart", abc(f, "|:CD|[1 EF:|[2 GA|]\n"),
         "k0 2/4 |[ C4q D4q | E1/1 E4q F4q |] E2/1 G4q A4q |6", ""},
        {"a list, a range and a later pass", abc(f, "|:CD|1,3 EF:|2 GA:|4 cd|]\n"),
         "k0 2/4 |[ C4q D4q | E13/1 E4q F4q |] E2/1 G4q A4q |] E4/1 C5q D5q |6", ""},
        {"[1-3", abc(f, "|:CD|[1-3 EF:|[4 GA|]\n"), "k0 2/4 |[ C4q D4q | E123/1 E4q F4q |] E4/1 G4q A4q |6", ""},
        {":: and :|: repeat both ways", abc(f, "|:CD::EF:|:GA:|\n"), "k0 2/4 |[ C4q D4q |[] E4q F4q |[] G4q A4q |]",
         ""},
        {"an ending of two bars, and one ended by a double bar", abc(f, "|:C D|1 E F|G A:|2 c d||e f|\n"),
         "k0 2/4 |[ C4q D4q | E1/2 E4q F4q | G4q A4q |] E2/1 C5q D5q |2 E5q F5q |", ""},
        {"a styled end repeat keeps its style", abc(f, "|:CD:||EF|]\n"), "k0 2/4 |[ C4q D4q |2] E4q F4q |6", ""},
        {"an ending of a pass the melody cannot name", abc(f, "|:CD|9 EF:|\n"), "k0 2/4 |[ C4q D4q | E4q F4q |]",
         "Left out: 1 ending."},
        {"more times through than two", abc(f, "|::CD::|EF|\n"), "k0 2/4 |[ C4q D4q |] E4q F4q |",
         "Left out: 2 repeat signs."},
    };
    for (const caseObj& c : cases)
        check(".abc", c);
}

// A tuplet is written (p:q:r, p notes in the time of q, for the next r notes. Left out, r is p,
// and q follows from p or, for 5 and 7, from the metre: (5 is 5:2 in 4/4 but 5:3 in 6/8.
TEST(AbcNotation, TupletsTakeTheDefaultsOfTheirTime)
{
    // (3::2A2B leaves q empty, so it falls back to 2, and a quarter and an eighth fill the group.
    // (3:4:3 sets q itself: three sixteenths in the time of four. In (3z>AB the broken rhythm
    // works inside the group, where 1.5 + 0.5 + 1 eighths still make three.
    struct {
        const char* meter;
        const char* notes;
        const char* melody;
    } cases[] = {
        {"4/4", "(2AB", "T2:3e A4e B4e"},
        {"4/4", "(3ABc", "T3:2e A4e B4e C5e"},
        {"4/4", "(4ABcd", "T4:3e A4e B4e C5e D5e"},
        {"4/4", "(5ABcde", "T5:2e A4e B4e C5e D5e E5e"},
        {"6/8", "(5ABcde", "T5:3e A4e B4e C5e D5e E5e"},
        {"4/4", "(6ABcdef", "T6:2e A4e B4e C5e D5e E5e F5e"},
        {"9/8", "(7ABcdefg", "T7:3e A4e B4e C5e D5e E5e F5e G5e"},
        {"4/4", "(3::2A2B", "T3:2e A4q B4e"},
        {"4/4", "(3:4:3A/B/c/", "T3:4s A4s B4s C5s"},
        {"4/4", "(3z>AB", "T3:2e Re. A4s B4e"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.meter) + " " + c.notes);
        std::string said;
        std::string got = imported(".abc", abc(std::string("M:") + c.meter + "\nL:1/8\nK:C", std::string(c.notes) + "\n"),
                                   &said);
        EXPECT_EQ(got, std::string("k0 ") + c.meter + " " + c.melody);
        EXPECT_EQ(said, "");
    }
}

TEST(AbcNotation, TupletsTheMelodyCannotHoldAreRoundedAndSaidSo)
{
    // In the first group A, three sixteenths squeezed into one eighth, and c make three eighths in
    // the time of two, and z6 fills the bar. In the second the bar line falls after two of the
    // three notes, so neither bar holds a whole number of eighths. In the third two notes last 4/3
    // of an eighth, or 21 1/3 128ths, which falls between two steps of that size.
    struct {
        const char* what;
        const char* notes;
        const char* said;
    } cases[] = {
        // The inner group's three sixteenths make one eighth of the outer.
        {"a triplet inside a triplet", "(3:2:5A(3B/c/d/c z6|g8|", "Rounded: 1 nested tuplet."},
        {"a group cut by a bar line", "z6 (3AB|c z6|g8|", "Rounded: 3 tuplet values."},
        // The file's time stays off the model's: the values after it end at
        // the nearest 128th.
        {"a group that is no whole of a value", "(3:2:2AB z6|g8|", "Rounded: 2 tuplet values, 2 lengths."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string said;
        std::string got = imported(".abc", abc("M:4/4\nL:1/8\nK:C", std::string("C8|") + c.notes + "\n"), &said);
        EXPECT_EQ(got.find('T'), std::string::npos) << got;
        // C8 before and g8 after must stay whole notes in bars of their own: rounding may not
        // spill past the bars the group touches. The values chosen inside those bars are left
        // open.
        EXPECT_TRUE(got.starts_with("k0 4/4 C4w | ") && got.ends_with(" G5w |")) << got;
        EXPECT_EQ(said, c.said);
    }
}

TEST(AbcNotation, WordsAreAlignedToTheNotes)
{
    const std::string f = "M:3/4\nL:1/4\nK:C";
    // L-: is a syllable joined to the next by a hyphen, L_: one that is held. The rest takes no
    // syllable, * passes F over, and Amen falls on A because jah is still held on the tied G. A
    // lone hyphen uses up a note too, so way lands on E. Words belong to the line of music above
    // them: d e f g h has three notes, and two syllables are dropped.
    const caseObj cases[] = {
        {"hyphens, a skipped note, a held syllable, a bar and a joined word",
         abc(f, "C D E|F2 z|G3-|G A B|\nw: Hal-le-lu * jah_ | A~men\n"),
         "k0 3/4 L-:Hal C4q L-:le D4q L:lu E4q | F4h Rq | L_:jah G4h. ~ | G4q L:Amen A4q B4q |",
         "Cut to fit: 1 lyric syllable."},
        {"a hyphen standing alone passes a note over, a second verse is counted",
         abc(f, "C D E|F3|\nw: long - way\nw: and an-oth-er\n"), "k0 3/4 L:long C4q D4q L:way E4q | F4h. |",
         "Left out: 4 syllables of other verses."},
        {"each line's words, and words with no note left", abc(f, "C D E|\nw: a b c\nF G A|\nw: d e f g h\n"),
         "k0 3/4 L:a C4q L:b D4q L:c E4q | L:d F4q L:e G4q L:f A4q |", "Left out: 2 lyric syllables."},
        {"signs written as themselves", abc(f, "C D E|\nw: co\\-op a\\_b 1\\~2\n"),
         "k0 3/4 L:co-op C4q L:a_b D4q L:1~2 E4q |", ""},
        {"a continued line of words and a comment between",
         abc(f, "C D E|F G A|\n% the words\nw: one two\n+: three four five six\n"),
         "k0 3/4 L:one C4q L:two D4q L:three E4q | L:four F4q L:five G4q L:six A4q |", ""},
    };
    for (const caseObj& c : cases)
        check(".abc", c);
}

TEST(AbcNotation, ChordSymbolsAreNotAnnotations)
{
    // Text starting with ^, _, <, > or @ is an annotation and is dropped without a count. B has
    // two chord symbols, so Am is kept and C is counted as left out. With no M: field, no time
    // follows k0.
    check(".abc", {"annotations placed above, below, left, right and anywhere are passed over",
                   abc("L:1/4\nK:C", "\"^Fine\"C \"G7\"D \"_x\"E \"<a\"F \">b\"G \"@1,1c\"A \"Am\" \"C\"B \"F#m7b5\"z|\n"),
                   "k0 C4q \"G7\" D4q E4q F4q G4q A4q \"Am\" B4q \"F#m7b5\" Rq |", "Left out: 1 chord symbol."});
}

TEST(AbcNotation, KeysAreMajorOrMinor)
{
    // Signature and mode are kept apart: Amin gives k0m where Ddor gives k0, and aeolian is read
    // as plain minor. The other modes here keep their own signature, one flat for C Mixolydian,
    // but are stored as major, which is what gets counted.
    struct {
        const char* key;
        const char* melody;
        const char* said;
    } cases[] = {
        {"Gm", "k-2m G4q", ""},        {"Amin", "k0m G4q", ""},    {"E aeolian", "k1m G4q", ""},
        {"F#m", "k3m G4q", ""},        {"Bb", "k-2 G4q", ""},      {"Ddor", "k0 G4q", "Written as major: 1 modal key."},
        {"C Mixolydian", "k-1 G4q", "Written as major: 1 modal key."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::string said;
        EXPECT_EQ(imported(".abc", abc(std::string("L:1/4\nK:") + c.key, "G\n"), &said), c.melody);
        EXPECT_EQ(said, c.said);
    }
    // A key change in the body to the relative minor is a change.
    EXPECT_EQ(imported(".abc", abc("M:2/4\nL:1/4\nK:G", "G2|[K:Em]E2|\n")), "k1 2/4 G4h | k1m E4h |");
}

// MusicXML written by hand: a score of one part of the given measures.
std::string score(const std::string& measures)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><score-partwise version=\"4.0\"><part-list>"
           "<score-part id=\"P1\"><part-name>Melody</part-name></score-part></part-list><part id=\"P1\">" +
           measures + "</part></score-partwise>";
}

// more is pasted straight after the number attribute, so it must begin with a space, as the
// implicit one does.
std::string measure(int n, const std::string& body, const char* more = "")
{
    return "<measure number=\"" + std::to_string(n) + "\"" + more + ">" + body + "</measure>";
}

// A step starting with R makes a rest, and octave is then ignored. duration counts in divisions
// and type names the written value; nothing here ties the two together, so the caller keeps them
// in step: at 2 divisions a quarter, a dotted half is type half, duration 6 and a dot element in
// after.
std::string note(const char* step, int octave, const char* type, int duration, const std::string& after = "",
                 const std::string& before = "")
{
    std::string p = step[0] == 'R' ? std::string("<rest/>")
                                   : std::string("<pitch><step>") + step + "</step><octave>" + std::to_string(octave) +
                                         "</octave></pitch>";
    return "<note>" + before + p + "<duration>" + std::to_string(duration) + "</duration><voice>1</voice><type>" +
           type + "</type>" + after + "</note>";
}

std::string attributes(int divisions, int fifths, const char* mode, int beats, int beatType)
{
    return "<attributes><divisions>" + std::to_string(divisions) + "</divisions><key><fifths>" +
           std::to_string(fifths) + "</fifths>" + (mode ? std::string("<mode>") + mode + "</mode>" : "") +
           "</key><time><beats>" + std::to_string(beats) + "</beats><beat-type>" + std::to_string(beatType) +
           "</beat-type></time></attributes>";
}

std::string barline(const char* where, const std::string& inside)
{
    return std::string("<barline location=\"") + where + "\">" + inside + "</barline>";
}

TEST(MusicXmlNotation, PickupRepeatsAndEndings)
{
    const std::string forward = barline("left", "<bar-style>heavy-light</bar-style><repeat direction=\"forward\"/>");
    // Three times through is held when the endings name passes 1, 2 and 3; without endings the
    // repeat becomes a plain one and a sign is counted. One quarter in 2/4 makes a pickup even
    // without implicit. A backward repeat and a forward one on the next left bar line merge into
    // |[]. An ending with no stop runs up to the next, hence E1/2; the one with an empty number is
    // dropped, yet ending 2 still covers one bar.
    const caseObj cases[] = {
        {"an implicit first measure, a repeat of three times by its endings 1, 2 and 3",
         score(measure(0, attributes(2, -1, "minor", 3, 4) + note("A", 4, "quarter", 2), " implicit=\"yes\"") +
               measure(1, forward + note("D", 5, "half", 4) + note("E", 5, "quarter", 2)) +
               measure(2, barline("left", "<ending number=\"1, 2\" type=\"start\"/>") + note("F", 5, "half", 6, "<dot/>") +
                              barline("right", "<bar-style>light-heavy</bar-style><ending number=\"1, 2\" "
                                               "type=\"stop\"/><repeat direction=\"backward\" times=\"3\"/>")) +
               measure(3, barline("left", "<ending number=\"3\" type=\"start\"/>") + note("G", 5, "half", 6, "<dot/>") +
                              barline("right", "<ending number=\"3\" type=\"discontinue\"/>")) +
               measure(4, note("A", 5, "half", 6, "<dot/>"))),
         "k-1m 3/4 A4q |[p D5h E5q | E12/1 F5h. |] E3/1 G5h. | A5h. |", ""},
        {"a repeat of three times with no endings plays twice",
         score(measure(1, attributes(1, 0, nullptr, 2, 4) + note("C", 5, "half", 2) +
                              barline("right", "<repeat direction=\"backward\" times=\"3\"/>"))),
         "k0 2/4 C5h |]", "Left out: 1 repeat sign."},
        {"a short first measure without implicit, and a both-ways repeat between measures",
         score(measure(1, attributes(1, 0, nullptr, 2, 4) + note("G", 4, "quarter", 1)) +
               measure(2, note("C", 5, "half", 2) +
                              barline("right", "<bar-style>light-heavy</bar-style><repeat direction=\"backward\"/>")) +
               measure(3, forward + note("D", 5, "half", 2) +
                              barline("right", "<bar-style>light-heavy</bar-style><repeat direction=\"backward\"/>"))),
         "k0 2/4 G4q |p C5h |[] D5h |]", ""},
        {"an ending over two measures, ended where the next starts",
         score(measure(1, attributes(1, 0, nullptr, 2, 4) + forward + note("C", 5, "half", 2)) +
               measure(2, barline("left", "<ending number=\"1\" type=\"start\"/>") + note("D", 5, "half", 2)) +
               measure(3, note("E", 5, "half", 2) + barline("right", "<repeat direction=\"backward\"/>")) +
               measure(4, barline("left", "<ending number=\"2\" type=\"start\"/>") + note("F", 5, "half", 2)) +
               measure(5, barline("left", "<ending number=\"\" type=\"start\"/>") + note("G", 5, "half", 2))),
         "k0 2/4 |[ C5h | E1/2 D5h | E5h |] E2/1 F5h | G5h |", "Left out: 1 ending."},
    };
    for (const caseObj& c : cases)
        check(".musicxml", c);
}

// This gives only the ratio: a note's duration must already be the shortened one. At 6 divisions
// an eighth is 3, and in a triplet 3 x 2/3 = 2.
const char* const triplet = "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                            "</time-modification>";

std::string tupletMark(const char* type, int number = 1)
{
    return std::string("<notations><tuplet type=\"") + type + "\" number=\"" + std::to_string(number) +
           "\"/></notations>";
}

TEST(MusicXmlNotation, TupletsKeepTheirWrittenValues)
{
    std::string sextuplet;
    const char* mod64 = "<time-modification><actual-notes>6</actual-notes><normal-notes>4</normal-notes>"
                        "</time-modification>";
    for (const char* s : {"C", "D", "E", "F", "G", "A"})
        sextuplet += note(s, 5, "16th", 1, mod64);
    // Brackets settle the groups, so a quarter and an eighth can share one. Without them only
    // ratios and values are there to go by: six sixteenths of 1 division and three eighths of 2
    // last 6 each and must come out as two groups. In the tie case ~ stands after the note that
    // starts the tie.
    const caseObj cases[] = {
        {"bracketed: three eighths, and a quarter with an eighth",
         score(measure(1, attributes(6, 0, nullptr, 2, 4) + note("G", 4, "eighth", 2, triplet + tupletMark("start")) +
                              note("A", 4, "eighth", 2, triplet) + note("B", 4, "eighth", 2, triplet + tupletMark("stop")) +
                              note("C", 5, "quarter", 4, triplet + tupletMark("start")) +
                              note("R", 0, "eighth", 2, triplet + tupletMark("stop")))),
         "k0 2/4 T3:2e G4e A4e B4e T3:2e C5q Re |", ""},
        {"with no brackets: six sixteenths, then three eighths",
         score(measure(1, attributes(6, 0, nullptr, 2, 4) + sextuplet + note("B", 4, "eighth", 2, triplet) +
                              note("A", 4, "eighth", 2, triplet) + note("G", 4, "eighth", 2, triplet))),
         "k0 2/4 T6:4s C5s D5s E5s F5s G5s A5s T3:2e B4e A4e G4e |", ""},
        {"a tie into a triplet and out of it",
         score(measure(1, attributes(3, 0, nullptr, 2, 4) + note("G", 4, "quarter", 3, "<notations><tied type=\"start\"/></notations>") +
                              note("G", 4, "eighth", 1, triplet + std::string("<notations><tied type=\"stop\"/><tuplet type=\"start\"/></notations>")) +
                              note("A", 4, "eighth", 1, triplet) +
                              note("B", 4, "eighth", 1, triplet + std::string("<notations><tied type=\"start\"/><tuplet type=\"stop\"/></notations>"))) +
               measure(2, note("B", 4, "half", 6, "<notations><tied type=\"stop\"/></notations>"))),
         "k0 2/4 G4q ~ T3:2e G4e A4e B4e ~ | B4h |", ""},
    };
    for (const caseObj& c : cases)
        check(".musicxml", c);
}

TEST(MusicXmlNotation, ANestedTupletIsRoundedWhole)
{
    // Nine divisions a quarter: the outer triplet's quarters take six, the
    // inner triplet's eighths two; the inner starts after the outer's first
    // value, or with it.
    const char* nine = "<time-modification><actual-notes>9</actual-notes><normal-notes>4</normal-notes>"
                       "</time-modification>";
    const std::string both = "<notations><tuplet type=\"start\" number=\"1\"/><tuplet type=\"start\" number=\"2\"/>"
                             "</notations>";
    // A note inside both triplets carries the product of their ratios, 3/2 x 3/2 = 9/4, hence nine
    // in the time of four: an eighth of 4.5 divisions lasts 2. The measure adds up to 6 + 3 x 2 +
    // 6 = 18, two full quarters.
    const std::string inside =
        note("C", 5, "quarter", 6, triplet + tupletMark("start")) + note("D", 5, "eighth", 2, nine + tupletMark("start", 2)) +
        note("E", 5, "eighth", 2, nine) + note("F", 5, "eighth", 2, nine + tupletMark("stop", 2)) +
        note("G", 5, "quarter", 6, triplet + tupletMark("stop"));
    const std::string first = note("D", 5, "eighth", 2, nine + both) + note("E", 5, "eighth", 2, nine) +
                              note("F", 5, "eighth", 2, nine + tupletMark("stop", 2)) +
                              note("G", 5, "quarter", 6, triplet) + note("A", 5, "quarter", 6, triplet + tupletMark("stop"));
    for (const std::string* m : {&inside, &first}) {
        std::string said;
        std::string got = imported(
            ".musicxml", score(measure(1, attributes(9, 0, nullptr, 2, 4) + *m) + measure(2, note("A", 5, "half", 18))),
            &said);
        // No tuplet may survive, not even the outer one, which could be held by itself: the group
        // is rounded as a whole and counted once.
        EXPECT_EQ(got.find('T'), std::string::npos) << got;
        EXPECT_TRUE(got.ends_with("| A5h |")) << got;
        EXPECT_EQ(said, "Rounded: 1 nested tuplet.");
    }
}

TEST(MusicXmlNotation, HarmoniesBecomeChordSymbols)
{
    auto root = [](const char* step, int alter = 0) {
        return std::string("<root><root-step>") + step + "</root-step>" +
               (alter ? "<root-alter>" + std::to_string(alter) + "</root-alter>" : "") + "</root>";
    };
    // A text attribute wins over the kind's usual suffix, so -7 gives Bb-7, but an empty one falls
    // back to it, giving Ebm. A kind with no known suffix is written out as it stands, as in
    // ETristan, and none becomes N.C. without a root. The degree 9 altered by -1 adds b9 to the 7
    // of dominant.
    struct {
        std::string harmony;
        const char* text;
    } cases[] = {
        {root("G") + "<kind>dominant</kind>", "G7"},
        {root("F", 1) + "<kind>half-diminished</kind>", "F#m7b5"},
        {root("C") + "<kind>major</kind><bass><bass-step>E</bass-step></bass>", "C/E"},
        {root("B", -1) + "<kind text=\"-7\">minor-seventh</kind>", "Bb-7"},
        {root("E", -1) + "<kind text=\"\">minor</kind>", "Ebm"},
        {root("D") + "<kind>dominant</kind><degree><degree-value>9</degree-value><degree-alter>-1</degree-alter>"
                     "<degree-type>alter</degree-type></degree>",
         "D7b9"},
        {root("A") + "<kind>major-minor</kind>", "AmMaj7"},
        {root("C") + "<kind>suspended-fourth</kind>", "Csus4"},
        {root("E") + "<kind>Tristan</kind>", "ETristan"},
        {"<kind>none</kind>", "N.C."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string said;
        EXPECT_EQ(imported(".musicxml", score(measure(1, attributes(1, 0, nullptr, 1, 4) + "<harmony>" + c.harmony +
                                                             "</harmony>" + note("C", 5, "quarter", 1))),
                           &said),
                  std::string("k0 1/4 \"") + c.text + "\" C5q |");
        EXPECT_EQ(said, "");
    }
}

TEST(MusicXmlNotation, LyricsOfTheFirstVerse)
{
    // number is the verse. text comes as ready markup, not as a plain word, so that one syllable
    // can hold two text elements with an elision between them.
    auto lyric = [](const char* number, const char* syllabic, const std::string& text, const char* more = "") {
        return std::string("<lyric number=\"") + number + "\"><syllabic>" + syllabic + "</syllabic>" + text + more +
               "</lyric>";
    };
    std::string m1 = note("C", 5, "quarter", 1, lyric("1", "begin", "<text>Hal</text>") +
                                                    lyric("2", "single", "<text>Glo</text>")) +
                     note("D", 5, "quarter", 1, lyric("1", "middle", "<text>l\xc3\xa9</text>")) +
                     note("E", 5, "quarter", 1, lyric("1", "end", "<text>lu</text>", "<extend/>")) +
                     note("R", 0, "quarter", 1);
    // An elision sets two texts on one note; they come back run together as amen.
    std::string m2 = note("F", 5, "whole", 4, lyric("1", "single", "<text>a</text><elision/><text>men</text>"));
    std::string said;
    EXPECT_EQ(imported(".musicxml", score(measure(1, attributes(1, 0, nullptr, 4, 4) + m1) + measure(2, m2)), &said),
              "k0 4/4 L-:Hal C5q L-:le D5q L_:lu E5q Rq | L:amen F5w |");
    EXPECT_EQ(said, "Left out: 1 syllable of another verse.\nCut to fit: 1 lyric syllable.");
}

TEST(MusicXmlNotation, KeysAreMajorOrMinor)
{
    // The fifths stay at -3 in each case, so only the mode can change the result: minor and
    // aeolian add the m, and dorian is stored as major and counted.
    struct {
        const char* mode;
        const char* melody;
        const char* said;
    } cases[] = {
        {"minor", "k-3m 1/4 C5q |", ""},
        {"aeolian", "k-3m 1/4 C5q |", ""},
        {"major", "k-3 1/4 C5q |", ""},
        {"dorian", "k-3 1/4 C5q |", "Written as major: 1 modal key."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.mode);
        std::string said;
        EXPECT_EQ(imported(".musicxml", score(measure(1, attributes(1, -3, c.mode, 1, 4) + note("C", 5, "quarter", 1))),
                           &said),
                  c.melody);
        EXPECT_EQ(said, c.said);
    }
}

} // namespace
