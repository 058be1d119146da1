// SPDX-License-Identifier: GPL-3.0-or-later
// Writing repeats, endings, the pickup, tuplets, chord symbols and lyrics
// with the keys and the menus, as a user does it: what the melody holds
// afterwards, what is refused and said, and undo.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "editor_run.h"
#include "score/items.h"
#include "tests/support/melody_text.h"
#include "tunefile/tune_file.h"

namespace {

// One "key" line for each name; a name in quotes is typed as text instead
// ("'G7'" types G7).
std::string keys(const std::string& names)
{
    std::istringstream in(names);
    std::string s;
    for (std::string k; in >> k;) {
        if (k.size() > 2 && k.front() == '\'' && k.back() == '\'')
            s += "type " + k.substr(1, k.size() - 2) + "\n";
        else
            s += "key " + k + "\n";
    }
    return s;
}

const char bars[] = "C4q D4q E4q F4q | G4q A4q B4q C5q |";
const char quarters[] = "C4q D4q E4q F4q";

void saveText(const char* name, const char* text)
{
    musicItem* m = chainOf(text);
    saveMelody(name, m);
    delete m;
}

void writeTunes()
{
    saveText("BARS.MZK", bars);
    saveText("FOUR.MZK", quarters);
    saveText("CUT.MZK", "C4h C4q D4q | E4q");
}

std::string openTune(const std::string& name)
{
    return menu(1, 0) + "key Ctrl+Y\ntype " + name + "\nkey Enter\n";
}

// The middle of quarter note j of the second bar of BARS.MZK (after four
// quarters and a plain bar line).
int secondBar(int j)
{
    return itemX(4) - 17 / 2 + 4 + 17 * j + 8;
}

// The last n characters of text.
std::string tailOf(const std::string& text, std::size_t n)
{
    return text.size() < n ? text : text.substr(text.size() - n);
}

std::string leave()
{
    return click(400, 320);
}

} // namespace

TEST(NotationEntry, KeysWriteTuplets)
{
    struct Case {
        const char* keys;
        const char* melody;
    } cases[] = {
        // ( and a digit: the next values placed are the group, of the value
        // chosen when its first one is placed
        {"4 ( 3 c d e f", "T3:2e C4e D4e E4e F4e"},
        {"( 3 4 c d e", "T3:2e C4e D4e E4e"},
        {"4 ( 5 c d e f g", "T5:4e C4e D4e E4e F4e G4e"},
        {"4 ( 2 c d", "T2:3e C4e D4e"},
        {"3 ( 6 c d e f g a b", "T6:4s C4s D4s E4s F4s G4s A4s B4s"},
        {"5 ( 3 0 c d", "T3:2q Rq C4q D4q"},
        // a group is counted whole by the bar lines
        {"4 ( 3 c c c ( 3 c c c ( 3 c c c ( 3 c c c d",
         "T3:2e C4e C4e C4e T3:2e C4e C4e C4e T3:2e C4e C4e C4e T3:2e C4e C4e C4e | D4e"},
        // without a digit the keys keep their meaning
        {"( c", "C4q"},
        {"( 1 c", "C4x"},
        {"4 ( 3 Left c d", "C4e D4e"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(keys(c.keys));
        EXPECT_EQ(r["melody"], c.melody) << c.keys;
        EXPECT_EQ(r["fault"], "") << c.keys;
        EXPECT_EQ(r.status, 0) << c.keys;
    }
}

TEST(NotationEntry, KeysWriteChordSymbolsAndLyrics)
{
    struct Case {
        const char* keys;
        const char* melody;
    } cases[] = {
        // " names the chord of the value the indicator marks
        {"c d \" 'G7' Enter", "C4q \"G7\" D4q"},
        {"c d Left \" 'C/E' Enter", "\"C/E\" C4q D4q"},
        {"c d Home \" 'Am' Enter", "\"Am\" C4q D4q"},
        {"0 \" 'N.C.' Enter", "\"N.C.\" Rq"},
        // before the note's accidental, which stays right before the note
        {"f + \" 'F#m7b5' Enter", "\"F#m7b5\" #F4 F4q"},
        // the box starts from the chord there: changed, or emptied to take it away
        {"c \" 'G' Enter \" Ctrl+Y 'D' Enter", "\"D\" C4q"},
        {"c \" 'G' Enter \" Ctrl+Y Enter", "C4q"},
        {"c \" 'G' Esc", "C4q"},
        // L: a syllable a note, Space to the next, - with a hyphen, _ with an
        // extender; Enter ends after the syllable, Esc at once
        {"c d e f Home L 'la' Space 'ly' - 'lo' _ 'x' Enter",
         "L:la C4q L-:ly D4q L_:lo E4q L:x F4q |"},
        {"c t c 0 d Home L 'la' Space 'lo' Enter", "L:la C4q ~ C4q Rq L:lo D4q |"},
        {"c d Home L 'a' Space 'b' Esc", "L:a C4q D4q"},
        {"c d Home L 'a' Space 'b' Space", "L:a C4q L:b D4q"},
        // going through again keeps what is not changed, and an emptied
        // syllable goes
        {"c d Home L 'a' Space 'b' Enter Home L Space Ctrl+Y Enter", "L:a C4q D4q"},
        // the keys go on after the marks as before
        {"c \" 'G' Enter d . Left Left e", "E4q \"G\" C4q D4q."},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(keys(c.keys));
        EXPECT_EQ(r["melody"], c.melody) << c.keys;
        EXPECT_EQ(r["fault"], "") << c.keys;
        EXPECT_EQ(r.status, 0) << c.keys;
    }
}

TEST(NotationEntry, RepeatAndPickupKeys)
{
    struct Case {
        const char* keys;
        const char* melody;
    } cases[] = {
        // P ends the pickup at the entry point: the bars are measured from it
        {"5 c P c c c c c", "C4q |p C4q C4q C4q C4q | C4q"},
        {"5 c c c c c Home Right P", "C4q |p C4q C4q C4q C4q |"},
        // on the bar line that ends it, P takes the pickup away again
        {"5 c P Left P", "C4q"},
        // a plain bar line there is barred away, as always
        {"5 c | c c c c c", "C4q C4q C4q C4q | C4q C4q"},
        // [ and ] mark the bar line at the entry point, or put one there
        {"c c c c [ c c c c ]", "C4q C4q C4q C4q |[ C4q C4q C4q C4q |]"},
        {"c c c c [ ]", "C4q C4q C4q C4q |[]"},
        {"c c c c [ [", "C4q C4q C4q C4q |"},
        {"c Home [", "|[ C4q"},
        {"c c ] c c c c", "C4q C4q |] C4q C4q C4q C4q |"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(keys(c.keys));
        EXPECT_EQ(r["melody"], c.melody) << c.keys;
        EXPECT_EQ(r["fault"], "") << c.keys;
    }
}

// Erasing a value takes its chord symbol and lyric with it; a tuplet group
// keeps its time.
TEST(NotationEntry, ErasingTakesTheMarksOfTheValue)
{
    struct Case {
        const char* keys;
        const char* melody;
    } cases[] = {
        {"c d \" 'G' Enter L 'la' Enter Backspace", "C4q"},
        {"c d Left \" 'G' Enter L 'la' Enter Home Del", "D4q"},
        {"c d Left \" 'G' Enter Backspace", "D4q"},
        // a note of a whole group leaves a rest of its value, the first one too
        {"4 ( 3 c d e f Left Left Backspace", "T3:2e C4e Re E4e F4e"},
        {"4 ( 3 c . d 3 e 4 f Home Right Backspace", "T3:2e Re. D4e E4s F4e"},
        // at the end of the melody nothing after it keeps time: the group
        // is being entered, and loses its last value
        {"4 ( 3 c d e Backspace", "T3:2e C4e D4e"},
        // a group being entered loses its last member, or goes with its only one
        {"4 ( 3 c d Backspace", "T3:2e C4e"},
        {"4 ( 3 c Backspace", ""},
        // a rest of a whole group goes, and the group with it rather than
        // take in the value after it
        {"4 ( 3 c 0 e f Left Left Backspace", "C4e E4e F4e"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(keys(c.keys));
        EXPECT_EQ(r["melody"], c.melody) << c.keys;
        EXPECT_EQ(r["fault"], "") << c.keys;
    }
    // the eraser does the same
    EditorRun e = runEditor(keys("c d Left \" 'G' Enter L 'la' Enter") + tool(24) + click(itemX(0), 100) + leave());
    EXPECT_EQ(e["melody"], "D4q");
}

TEST(NotationEntry, RefusedWithAMessage)
{
    // a group that could only stand across the bar line is not begun
    EditorRun t = runEditor(keys("6 c 5 c . ( 3 c") + "shot said\n" + keys("Enter d"));
    EXPECT_EQ(t.text("said", 108), "Unable to place a tuplet across a bar line.");
    EXPECT_EQ(t["melody"], "C4h C4q. D4e ~ | D4e");
    // nor a bar line inside a group, typed or placed
    EditorRun k = runEditor(keys("4 ( 3 c d Left |") + "shot said\nkey Enter\n");
    EXPECT_EQ(k.text("said", 108), "Unable to place a tuplet across a bar line.");
    EXPECT_EQ(k["melody"], "T3:2e C4e D4e");
    EditorRun later = runEditor(keys("4 ( 3 c d e 5 c c c c Home Right Right |") + "key Enter\n");
    EXPECT_EQ(later["melody"], "T3:2e C4e D4e E4e C4q C4q C4q | C4q");
    EXPECT_EQ(later["fault"], "") << "the bar line after it links back past the refused one";
    EditorRun m = runEditor(keys("4 ( 3 c d e") + "move 160 278\ndown\nmove 110 277\nup\n" + click(itemX(0, 22), 100) +
                            "shot said\nkey Enter\n");
    EXPECT_EQ(m.text("said", 108), "Unable to place a tuplet across a bar line.");
    EXPECT_EQ(m["melody"], "T3:2e C4e D4e E4e");
    // a text with a space is refused, and the box comes again for another
    EditorRun c = runEditor(keys("c \"") + "type G 7\nkey Enter\nshot said\nkey Enter\nshot again\n" +
                            keys("Ctrl+Y 'G7' Enter"));
    EXPECT_EQ(c.text("said", 108), "A chord symbol is 1 to 15 characters, without spaces.");
    EXPECT_EQ(c.text("again", 120), "G 7");
    EXPECT_EQ(c["melody"], "\"G7\" C4q");
    // numbers the menus cannot read
    EditorRun n = runEditor(keys("c") + menu(5, 2) + keys("Ctrl+Y '3:3' Enter") + "shot said\nkey Enter\n" + menu(3, 5) +
                            keys("Ctrl+Y '9/1' Enter") + "shot ending\nkey Enter\n");
    EXPECT_EQ(n.text("said", 108), "Unable to read the tuplet: n:m (2 to 9), as 3:2.");
    EXPECT_EQ(n.text("ending", 108), "Unable to read the ending: passes/bars, as 1,2/2.");
    EXPECT_EQ(n["melody"], "C4q");
    // a group that a bar line would cut short
    EditorRun b = runEditor(openTune("CUT.MZK") + menu(5, 2) + keys("Enter") + click(itemX(2), 100) +
                                "shot said\nkey Enter\n",
                            true, writeTunes);
    EXPECT_EQ(b.text("said", 108), "Unable to place a tuplet across a bar line.");
    EXPECT_EQ(b["melody"], "C4h C4q D4q | E4q");
}

TEST(NotationEntry, MenusWriteTheMarksWherePressed)
{
    struct Case {
        std::string script;
        const char* melody;
    } cases[] = {
        // repeat signs: on the bar line that opens or closes the bar pressed,
        // one put at the head or the end where the bar has none
        {menu(3, 3) + click(secondBar(1), 100), "C4q D4q E4q F4q |[ G4q A4q B4q C5q |"},
        {menu(3, 4) + click(itemX(1), 100), "C4q D4q E4q F4q |] G4q A4q B4q C5q |"},
        {menu(3, 4) + click(itemX(1), 100) + menu(3, 3) + click(itemX(2), 100),
         "|[ C4q D4q E4q F4q |] G4q A4q B4q C5q |"},
        {menu(3, 3) + click(secondBar(0), 100) + menu(3, 4) + click(itemX(3), 100),
         "C4q D4q E4q F4q |[] G4q A4q B4q C5q |"},
        {menu(3, 4) + click(itemX(4) - 6, 100), "C4q D4q E4q F4q |] G4q A4q B4q C5q |"},
        // pressed again, the sign goes
        {menu(3, 4) + click(itemX(1), 100) + menu(3, 4) + click(itemX(2), 100), bars},
        // endings over the bar pressed; the box's passes and bars
        {menu(3, 5) + keys("Ctrl+Y '1,2/1' Enter") + click(secondBar(2), 100),
         "C4q D4q E4q F4q | E12/1 G4q A4q B4q C5q |"},
        {menu(3, 5) + keys("Enter") + click(itemX(2), 100), "E1/1 C4q D4q E4q F4q | G4q A4q B4q C5q |"},
        {menu(3, 5) + keys("Enter") + click(itemX(2), 100) + menu(3, 5) + keys("Ctrl+Y '3/2' Enter") +
             click(itemX(0), 100),
         "E3/2 C4q D4q E4q F4q | G4q A4q B4q C5q |"},
        {menu(3, 5) + keys("Enter") + click(itemX(2), 100) + menu(3, 5) + keys("Ctrl+Y Enter") +
             click(itemX(0), 100),
         bars},
        // the pickup ends after the value pressed: the bars follow it
        {menu(3, 6) + click(itemX(0), 100), "C4q |p D4q E4q F4q G4q | A4q B4q C5q"},
        // a tuplet of the value pressed, or of the value the box names
        {menu(5, 2) + keys("Enter") + click(itemX(1), 100), "C4q T3:2q D4q E4q F4q G4q | A4q B4q C5q"},
        {menu(5, 2) + keys("Ctrl+Y '3:2/4' Enter") + click(itemX(0), 100), "T3:2q C4q D4q E4q F4q G4q | A4q B4q C5q"},
        // chord symbols and lyrics on the value pressed
        {menu(5, 3) + keys("'Em' Enter") + click(itemX(1), 100), "C4q \"Em\" D4q E4q F4q | G4q A4q B4q C5q |"},
        {menu(5, 4) + keys("'Hal' -") + click(itemX(2), 100) + keys("'le' Space 'lu' Enter"),
         "C4q D4q L-:Hal E4q L:le F4q | L:lu G4q A4q B4q C5q |"},
        // a press outside places nothing
        {menu(5, 3) + keys("'Em' Enter") + leave(), bars},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(openTune("BARS.MZK") + c.script, true, writeTunes);
        EXPECT_EQ(r["melody"], c.melody) << c.script;
        EXPECT_EQ(r["fault"], "") << c.script;
        EXPECT_EQ(r.status, 0);
    }
}

// Every one of these is one step of the history: undone, the melody is as
// it was; redone, as it became.
TEST(NotationEntry, UndoneAndRedone)
{
    struct Case {
        std::string before, action;
        const char* was;
        const char* is;
    } cases[] = {
        {keys("c d"), keys("\" 'G' Enter"), "C4q D4q", "C4q \"G\" D4q"},
        {keys("c \" 'G' Enter"), keys("\" Ctrl+Y 'D' Enter"), "\"G\" C4q", "\"D\" C4q"},
        {keys("c d Home"), keys("L 'a' Space 'b' Enter"), "C4q D4q", "L:a C4q L:b D4q"},
        {keys("4 c"), keys("( 3 d"), "C4e", "C4e T3:2e D4e"},
        {keys("c c c c"), keys("["), "C4q C4q C4q C4q |", "C4q C4q C4q C4q |["},
        {keys("5 c c c c c Home Right"), keys("P"), "C4q C4q C4q C4q | C4q", "C4q |p C4q C4q C4q C4q |"},
        {keys("c d \" 'G' Enter L 'la' Enter"), keys("Backspace"), "C4q \"G\" L:la D4q", "C4q"},
        {openTune("BARS.MZK"), menu(3, 4) + click(itemX(1), 100), bars, "C4q D4q E4q F4q |] G4q A4q B4q C5q |"},
        {openTune("BARS.MZK"), menu(3, 5) + keys("Enter") + click(itemX(1), 100), bars,
         "E1/1 C4q D4q E4q F4q | G4q A4q B4q C5q |"},
        {openTune("BARS.MZK"), menu(5, 3) + keys("'A7' Enter") + click(itemX(3), 100), bars,
         "C4q D4q E4q \"A7\" F4q | G4q A4q B4q C5q |"},
    };
    for (const Case& c : cases) {
        EditorRun u = runEditor(c.before + c.action + keys("Ctrl+Z"), true, writeTunes);
        EXPECT_EQ(u["melody"], c.was) << c.action;
        EXPECT_EQ(u["fault"], "") << c.action;
        EditorRun r = runEditor(c.before + c.action + keys("Ctrl+Z Ctrl+Shift+Z"), true, writeTunes);
        EXPECT_EQ(r["melody"], c.is) << c.action;
        EXPECT_EQ(r["fault"], "") << c.action;
    }
}

// Cut and paste carry a value's marks with it.
TEST(NotationEntry, CutAndPasteCarryTheMarks)
{
    // the range from D (item 1 after the chord and lyric, which take no
    // room) takes them; pasted after E they come along
    std::string s = keys("c d e Left \" 'G' Enter L 'la' Enter");
    s += tool(25) + "move " + std::to_string(itemX(1)) + " 100\ndown\nmove " + std::to_string(itemX(1) + 2) +
         " 100\nup\n";
    s += menu(2, 0) + menu(2, 2) + click(itemX(1), 100);
    EditorRun r = runEditor(s);
    EXPECT_EQ(r["melody"], "C4q E4q \"G\" L:la D4q");
    EXPECT_EQ(r["clipboard"], "\"G\" L:la D4q");
}

// The road of a user's tune: a pickup, a repeat with two endings, a triplet,
// chords and words, typed and chosen, saved, and the file as the mzk tool
// reads it.
TEST(NotationEntry, WrittenTuneSavesAndDumps)
{
    std::string s = keys("5 g P 4 ( 3 g \" 'G' Enter a b 5 c d e | Home Right Right Right "
                         "L 'Hap' - 'py' Space 'day' Enter");
    s += menu(3, 4) + click(itemX(2), 100);
    s += menu(3, 5) + keys("Enter") + click(itemX(2), 100);
    s += keys("End 6 f 5 g a | 6 g g");
    s += menu(1, 2) + "key Ctrl+Y\ntype SONG\nkey Enter\n";
    EditorRun r = runEditor(s);
    ASSERT_EQ(r["melody"], "G4q |p E1/1 T3:2e \"G\" L-:Hap G4e L:py A4e L:day B4e C5q D5q E5q |] F5h G5q A5q | "
                           "G5h G5h |");
    std::string cmd = std::string(MZK_TOOL) + " dump " + r.dir + "/SONG.MZK";
    std::FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p))
        out += buf;
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(out, "note quarter 0 G4\nbar 0 pickup\nending 1 bars 1\ntuplet 3:2 eighth\nchord G\nlyric Hap hyphen\n"
                   "note eighth 0 G4\nlyric py\nnote eighth 0 A4\nlyric day\nnote eighth 0 B4\nnote quarter 0 C5\n"
                   "note quarter 0 D5\nnote quarter 0 E5\nbar 0 end-repeat\nnote half 0 F5\nnote quarter 0 G5\n"
                   "note quarter 0 A5\nbar 0\nnote half 0 G5\nnote half 0 G5\nbar 0\n");
}

// A group's members never run past n of its value: a value that would stick
// out of its group is refused, typed, placed or taken in by a tuplet begun
// before it, and the melody stays as it was.
TEST(NotationEntry, ValuesTooLongForTheirGroupAreRefused)
{
    const char fit[] = "Unable to fit the notes into the tuplet.";
    struct Case {
        std::string script;
        const char* said;   // null: no message
        const char* melody;
    } cases[] = {
        // typed: a quarter where one eighth of the triplet is left
        {keys("4 ( 3 c d 5 e"), fit, "T3:2e C4e D4e"},
        // where two are left, it fills the group
        {keys("4 ( 3 c 5 d"), nullptr, "T3:2e C4e D4q"},
        {keys("4 ( 3 c d 5 e 4 e"), fit, "T3:2e C4e D4e"},
        // a dot on the last member, typed or from the palette
        {keys("4 ( 3 c d e ."), fit, "T3:2e C4e D4e E4e"},
        {keys("4 ( 3 c d e") + tool(21) + click(itemX(2), 100) + leave(), fit, "T3:2e C4e D4e E4e"},
        {keys("4 ( 3 c d ."), nullptr, "T3:2e C4e D4e."},
        // a triplet of eighths begun on a quarter with a quarter after it
        {openTune("BARS.MZK") + menu(5, 2) + keys("Ctrl+Y '3:2/8' Enter") + click(itemX(0), 100), fit, bars},
        // placed from the palette into the last eighth of a group
        {keys("4 ( 3 c d") + tool(2) + click(itemX(2), levelY(10)) + leave(), fit, "T3:2e C4e D4e"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(c.script + "shot said\nkey Enter\n", true, writeTunes);
        if (c.said) {
            EXPECT_EQ(r.text("said", 108), c.said) << c.script;
        }
        EXPECT_EQ(r["melody"], c.melody) << c.script;
        EXPECT_EQ(r["fault"], "") << c.script;
        EXPECT_EQ(r.status, 0) << c.script;
    }
    // typing goes on after the refusal, with a value that fits
    EditorRun on = runEditor(keys("4 ( 3 c d 5 e") + "key Enter\n" + keys("4 e f"));
    EXPECT_EQ(on["melody"], "T3:2e C4e D4e E4e F4e");
}

// Erasing the bar line before an ending leaves no ending inside a bar: the
// bar lines measured again put one back before it, or it goes to the start
// of the bar it is now in; undo brings the bar line back with it.
TEST(NotationEntry, ErasedBarLineBeforeAnEnding)
{
    const char ended[] = "C4q D4q E4q F4q | E1/1 G4q A4q B4q C5q |";
    auto tunes = [] {
        writeTunes();
        saveText("ENDED.MZK", "C4q D4q E4q F4q | E1/1 G4q A4q B4q C5q |");
        saveText("SHORT.MZK", "C4q D4q E4q | E2/1 G4q A4q B4q C5q |");
        saveText("TWO.MZK", "E1/1 C4q D4q E4q F4q | E2/1 G4q A4q B4q C5q |");
    };
    std::string autoOff = menu(3, 2);
    struct Case {
        std::string script;
        const char* melody;
    } cases[] = {
        // automatic bar lines put the bar line back where it was
        {openTune("ENDED.MZK") + keys("Home Right Right Right Right Right Backspace"), ended},
        // a short bar: the ending goes to the start of the bar it joined
        {openTune("SHORT.MZK") + autoOff + keys("Home Right Right Right Right Backspace"),
         "E2/1 C4q D4q E4q G4q A4q B4q C5q |"},
        {openTune("ENDED.MZK") + autoOff + keys("Home Right Right Right Right Right Backspace"),
         "E1/1 C4q D4q E4q F4q G4q A4q B4q C5q |"},
        // the eraser does the same
        {openTune("ENDED.MZK") + autoOff + tool(24) + click(itemX(4) - 6, 100) + leave(),
         "E1/1 C4q D4q E4q F4q G4q A4q B4q C5q |"},
        // a bar that opens with an ending keeps its own
        {openTune("TWO.MZK") + autoOff + keys("Home Right Right Right Right Right Backspace"),
         "E1/1 C4q D4q E4q F4q G4q A4q B4q C5q |"},
    };
    for (const Case& c : cases) {
        EditorRun r = runEditor(c.script, true, tunes);
        EXPECT_EQ(r["melody"], c.melody) << c.script;
        EXPECT_EQ(r["fault"], "") << c.script;
        EditorRun u = runEditor(c.script + keys("Ctrl+Z"), true, tunes);
        EXPECT_NE(u["melody"], c.melody) << c.script;
        EXPECT_EQ(u["fault"], "") << c.script;
    }
}

// Far into a long tune, the edits look at the bars of the window in the
// time in force there: a triplet of quarters has no room after two
// quarters of a 3/4 bar, and the chain stays sound through the edits.
TEST(NotationEntry, EditsFarIntoALongTune)
{
    auto tunes = [] {
        std::string waltz = "3/4";
        for (int i = 0; i < 60; ++i)
            waltz += " C4q D4q E4q |";
        saveText("WALTZ.MZK", (waltz + " F4q G4q").c_str());
    };
    EditorRun t = runEditor(openTune("WALTZ.MZK") + keys("End 5 ( 3 c") + "shot said\nkey Enter\n", true, tunes);
    EXPECT_EQ(t.text("said", 108), "Unable to place a tuplet across a bar line.");
    EXPECT_EQ(t["fault"], "");
    EXPECT_EQ(tailOf(t["melody"], 21), "C4q D4q E4q | F4q G4q") << "the value goes with the group refused";

    // a chord symbol and a syllable near the end, a triplet of eighths at
    // the end, and two of its members erased
    EditorRun e = runEditor(openTune("WALTZ.MZK") +
                                keys("End Left \" 'G7' Enter L 'la' Enter End 4 ( 3 a b c Backspace Left Backspace"),
                            true, tunes);
    EXPECT_EQ(e["fault"], "");
    const std::string want = "C4q D4q E4q | \"G7\" L:la F4q G4q T3:2e B4e |";
    EXPECT_EQ(tailOf(e["melody"], want.size()), want);
}
