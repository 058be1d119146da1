// The formats by extension, and the file ends of export and import.
#include "interchange/formats.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "tunefile/safe_save.h"

namespace {

// Longest file an import reads whole: far above any tune, far below a
// machine's memory.
const long maxImportBytes = 256L << 20;

const formatObj formats[] = {
    {".MID", writeMidi, readMidi},
    {".MIDI", writeMidi, readMidi},
    {".MUSICXML", writeMusicXml, readMusicXml},
    {".XML", writeMusicXml, readMusicXml},
    {".MXL", writeMxl, readMxl},
    {".ABC", writeAbc, readAbc},
    {".LY", writeLilyPond, nullptr},
};

void line(std::string& s, unsigned n, const char* one, const char* many)
{
    if (!n)
        return;
    char b[96];
    std::snprintf(b, sizeof b, "%u %s\n", n, n == 1 ? one : many);
    s += b;
}

} // namespace

std::string importCountsObj::text() const
{
    std::string s;
    line(s, voices, "value of another voice dropped", "values of other voices dropped");
    line(s, chordNotes, "chord note dropped", "chord notes dropped");
    line(s, tuplets, "tuplet value rounded", "tuplet values rounded");
    line(s, graces, "grace note dropped", "grace notes dropped");
    line(s, lengths, "length rounded", "lengths rounded");
    line(s, other, "other element skipped", "other elements skipped");
    line(s, overlays, "value of a voice overlay dropped", "values of voice overlays dropped");
    line(s, textLines, "line of text skipped", "lines of text skipped");
    line(s, keySigns, "key signature written as accidentals on the notes",
         "key signatures written as accidentals on the notes");
    return s;
}

const formatObj* formatOf(const char* fn)
{
    if (!fn)
        return nullptr;
    const char* dot = std::strrchr(fn, '.');
    if (!dot || std::strchr(dot, '/'))
        return nullptr;
    for (const formatObj& f : formats) {
        size_t n = std::strlen(f.ext);
        if (std::strlen(dot) != n)
            continue;
        size_t i = 0;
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
    if (f->write(first, o, out, notes))
        return 1;
    return saveFileBytes(fn, out.data(), out.size());
}

int importFile(const char* fn, importResultObj& r)
{
    const formatObj* f = formatOf(fn);
    if (!f || !f->read)
        return 1;
    std::FILE* in = std::fopen(fn, "rb");
    if (!in)
        return 1;
    std::string bytes;
    // The whole file at once when its size is known (a pipe is read on).
    if (std::fseek(in, 0, SEEK_END) == 0) {
        long size = std::ftell(in);
        if (size > maxImportBytes) {
            std::fclose(in);
            return 1;
        }
        std::rewind(in);
        if (size > 0) {
            bytes.resize((size_t)size);
            bytes.resize(std::fread(&bytes[0], 1, (size_t)size, in));
        }
    }
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
        bytes.append(buf, n);
        if ((long)bytes.size() > maxImportBytes) {
            std::fclose(in);
            return 1;
        }
    }
    bool bad = std::ferror(in);
    std::fclose(in);
    if (bad)
        return 1;
    r = importResultObj{};
    if (f->read(bytes, r)) {
        delete r.first;
        r.first = nullptr;
        return 1;
    }
    return r.first ? 0 : 1;
}
