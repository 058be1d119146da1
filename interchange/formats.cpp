// SPDX-License-Identifier: GPL-3.0-or-later
// The formats by extension, and the file ends of export and import.
#include "interchange/formats.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "score/notation.h"
#include "tunefile/regular_file.h"
#include "tunefile/safe_save.h"

namespace {

// Longest file an import reads whole: far above any tune, far below a
// machine's memory.
const long maxImportBytes = 256L << 20;

// Extensions stand in upper case because formatOf raises only the file name's letters before
// comparing. A row that gives no readFile gets null, which sends importFileAs to the whole-file
// reader; a null reader makes an import return 1.
const formatObj formats[] = {
    {".MID", writeMidi, readMidi},
    {".MIDI", writeMidi, readMidi},
    {".MUSICXML", writeMusicXml, readMusicXml, readMusicXmlFile},
    {".XML", writeMusicXml, readMusicXml, readMusicXmlFile},
    {".MXL", writeMxl, readMxl},
    {".ABC", writeAbc, readAbc},
    {".LY", writeLilyPond, nullptr},
};

// "12 chord notes" or "1 chord note", after a comma when the list has one.
void item(std::string& s, unsigned n, const char* one, const char* many)
{
    // A zero count adds nothing, not even a comma, so a list whose counts are all zero stays empty
    // and text() drops its heading.
    if (!n)
        return;
    if (!s.empty())
        s += ", ";
    s += std::to_string(n);
    s += ' ';
    s += n == 1 ? one : many;
}

// Lines of at most width characters, broken after the commas of the list.
void wrapped(std::string& out, const std::string& list, size_t width)
{
    // Width is measured from here, so the caller must have ended the line before; text() adds the
    // new line itself.
    size_t lineStart = out.size();
    size_t i = 0;
    while (i < list.size()) {
        size_t comma = list.find(", ", i);
        // The piece keeps its comma but not the space after it, which is put back below or
        // replaced by a line break: "Left out: 1 ending, 2 other tunes." gives "Left out: 1
        // ending," and "2 other tunes."
        size_t end = comma == std::string::npos ? list.size() : comma + 1;
        std::string word = list.substr(i, end - i);
        // The 1 is the joining space: at width 60, a line of 50 takes a piece of 9 but not one of
        // 10. A piece longer than the width is never split and overruns its line.
        if (out.size() > lineStart && out.size() - lineStart + 1 + word.size() > width) {
            out += '\n';
            lineStart = out.size();
        } else if (out.size() > lineStart) {
            out += ' ';
        }
        out += word;
        i = comma == std::string::npos ? list.size() : comma + 2;
    }
}

} // namespace

std::string importCountsObj::text() const
{
    std::string out, left, rounded, cut, signs, major;
    item(left, chordNotes, "chord note", "chord notes");
    item(left, graces, "grace note", "grace notes");
    item(left, voices, "value of another voice", "values of other voices");
    item(left, overlays, "value of a voice overlay", "values of voice overlays");
    item(left, repeats, "repeat sign", "repeat signs");
    item(left, endings, "ending", "endings");
    item(left, chords, "chord symbol", "chord symbols");
    item(left, syllables, "lyric syllable", "lyric syllables");
    item(left, verses, "syllable of another verse", "syllables of other verses");
    item(left, textLines, "line of text", "lines of text");
    item(left, ties, "tie over a key or time change", "ties over a key or time change");
    item(left, tunes, "other tune", "other tunes");
    item(left, parts, "other part", "other parts");
    item(left, drums, "drum note", "drum notes");
    item(left, cues, "cue note", "cue notes");
    item(left, other, "other element", "other elements");
    item(rounded, tuplets, "tuplet value", "tuplet values");
    item(rounded, nestedTuplets, "nested tuplet", "nested tuplets");
    item(rounded, lengths, "length", "lengths");
    item(cut, chordsCut, "chord symbol", "chord symbols");
    item(cut, syllablesCut, "lyric syllable", "lyric syllables");
    item(signs, keySigns, "key signature", "key signatures");
    item(major, modes, "modal key", "modal keys");
    // The pairs hold references to the lists filled above, and their order is the order of the
    // sentences.
    for (auto& [head, list] : {std::pair<const char*, std::string&>{"Left out: ", left}, {"Rounded: ", rounded},
                               {"Cut to fit: ", cut}, {"Written as accidentals: ", signs},
                               {"Written as major: ", major}}) {
        if (list.empty())
            continue;
        if (!out.empty())
            out += '\n';
        // Heading and full stop are joined on before wrapping, so both count towards the width.
        wrapped(out, head + list + ".", textWidth);
    }
    return out;
}

const formatObj* formatOf(const char* fn)
{
    if (!fn)
        return nullptr;
    const char* dot = std::strrchr(fn, '.');
    // A slash after the last dot means the dot belongs to a directory, as in "a.b/tune", and the
    // name has no extension.
    if (!dot || std::strchr(dot, '/'))
        return nullptr;
    for (const formatObj& f : formats) {
        size_t n = std::strlen(f.ext);
        if (std::strlen(dot) != n)
            continue;
        size_t i = 0;
        // The cast matters because toupper is undefined for negative values, which a plain char
        // above 127 may have.
        while (i < n && std::toupper((unsigned char)dot[i]) == f.ext[i])
            i++;
        if (i == n)
            return &f;
    }
    return nullptr;
}

int exportFile(const char* fn, musicItem* first, const exportOptsObj& o, std::string& notes)
{
    const formatObj* f = formatOf(fn);
    if (!f || !f->write || !first)
        return 1;
    std::string out;
    // The whole export is built in memory first, so a writer that fails returns before fn is
    // touched.
    if (f->write(first, o, out, notes))
        return 1;
    return saveFileBytes(fn, out.data(), out.size());
}

int importFile(const char* fn, importResultObj& r)
{
    return importFileAs(fn, fn, r);
}

int importFileAs(const char* fn, const char* as, importResultObj& r)
{
    const formatObj* f = formatOf(as);
    if (!f || !f->read)
        return 1;
    // Only a regular file is read: a pipe or a device could keep the
    // import waiting for ever.
    std::string bytes;
    if (f->readFile) {
        // Read as it streams by: the file is never held whole.
        int fd = openRegularFile(fn);
        if (fd < 0)
            return 1;
        struct stat st;
        std::FILE* in = nullptr;
        // fdopen comes last, so on each failure here the descriptor is still this function's to
        // close; once it succeeds, fclose closes both.
        if (fstat(fd, &st) != 0 || st.st_size > maxImportBytes || !(in = fdopen(fd, "rb"))) {
            close(fd);
            return 1;
        }
        // Starts the counts from zero. A melody r already points to is overwritten, not deleted,
        // so the caller must have taken it before.
        r = importResultObj{};
        int bad = f->readFile(in, r);
        std::fclose(in);
        if (bad) {
            // A reader may fail with part of a melody built; it is deleted and the pointer
            // cleared, so the caller is not left with a dangling one.
            delete r.first;
            r.first = nullptr;
            return 1;
        }
        return r.first ? 0 : 1;
    }
    if (readRegularFile(fn, size_t(maxImportBytes), bytes))
        return 1;
    // Reset only once the bytes are in, so a file that cannot be opened or read leaves r as it
    // was.
    r = importResultObj{};
    if (f->read(bytes, r)) {
        delete r.first;
        r.first = nullptr;
        return 1;
    }
    // A reader that succeeds but yields no melody still counts as a failed import, though r keeps
    // its counts.
    return r.first ? 0 : 1;
}
