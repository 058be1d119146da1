// SPDX-License-Identifier: GPL-3.0-or-later
// Endings, tuplets, chord symbols and lyric syllables: construction, kinds,
// tune-file records, copies and the tuplet's group.
#include "score/notation.h"

#include <cstring>
#include <new>
#include <istream>
#include <ostream>
#include <streambuf>

#include "score/item_pool.h"
#include "score/record_bytes.h"

namespace {

// Accepts 0x21 to 0x7E, so the space, control characters, DEL and every byte from 0x80 up are
// refused. The parameter is unsigned so that those high bytes cannot turn negative in the
// comparison.
bool printable(unsigned char c) { return c > 0x20 && c < 0x7F; }

// A text record: its length, then its characters.  A length of 0 or above
// max, or a character that no text holds, fails the stream: the record can
// be no item's.
void readText(std::istream& in, char* text, unsigned max)
{
    // Emptied first, so that a record that ends or is refused at its length leaves an empty text.
    text[0] = 0;
    unsigned len = readByte(in);
    if (!in)
        return;
    // The bound also keeps the closing NUL inside the array: a chord symbol of length 15 puts it
    // in text[15], the last of its 16 bytes.
    if (len == 0 || len > max) {
        in.setstate(std::ios::failbit);
        return;
    }
    for (unsigned i = 0; i < len; ++i) {
        unsigned c = readByte(in);
        if (!in)
            return;
        if (!printable((unsigned char)c)) {
            in.setstate(std::ios::failbit);
            return;
        }
        text[i] = (char)c;
    }
    text[len] = 0;
}

void writeText(std::ostream& out, const char* text)
{
    // An empty text goes out as length 0, which readText refuses on the way back in.
    unsigned len = (unsigned)std::strlen(text);
    writeByte(out, len);
    for (unsigned i = 0; i < len; ++i)
        writeByte(out, (unsigned char)text[i]);
}

// Needs max + 1 bytes at to. A null source gives an empty text and a longer one is cut at max; the
// characters are not checked here, which is left to textFits.
void copyText(char* to, const char* from, unsigned max)
{
    unsigned i = 0;
    for (; from && from[i] && i < max; ++i)
        to[i] = from[i];
    to[i] = 0;
}

} // namespace

static_assert(sizeof(endingObj) <= itemPoolObj::slotBytes && sizeof(tupletObj) <= itemPoolObj::slotBytes &&
                  sizeof(chordSymbolObj) <= itemPoolObj::slotBytes && sizeof(lyricObj) <= itemPoolObj::slotBytes,
              "every mark of notation fits a slot of the pool");

bool textFits(const char* text, unsigned max)
{
    if (!text || !*text)
        return false;
    unsigned i = 0;
    // The count is tested only while a character remains, so with max 15 a text of 15 passes and a
    // sixteenth character fails at i == 15.
    for (; text[i]; ++i)
        if (i == max || !printable((unsigned char)text[i]))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// endingObj
endingObj::endingObj(std::istream& in)
{
    // The kind byte that fileWrite puts first must already have been consumed. The fields are
    // taken as they come; notationMeant judges their ranges.
    passes = (unsigned char)readByte(in);
    bars = (unsigned char)readByte(in);
}

classType endingObj::type() { return Tending; }

void endingObj::fileWrite(std::ostream& out)
{
    writeByte(out, Tending);
    writeByte(out, passes);
    writeByte(out, bars);
}

unsigned endingObj::lastPass()
{
    // Stays 0 when no bit is set; passes of binary 101 gives 3.
    unsigned p = 0;
    for (unsigned i = 1; i <= 8; ++i)
        if (takes(i))
            p = i;
    return p;
}

// ---------------------------------------------------------------------------
// tupletObj
tupletObj::tupletObj(std::istream& in)
{
    n = (unsigned char)readByte(in);
    m = (unsigned char)readByte(in);
    unsigned b = readByte(in);
    // Every value past one28th becomes 15, for which spanF256 gives 0 and notationMeant false.
    base = timeExpEnum(b > one28th ? 15 : b);
}

classType tupletObj::type() { return Ttuplet; }

void tupletObj::fileWrite(std::ostream& out)
{
    writeByte(out, Ttuplet);
    writeByte(out, n);
    writeByte(out, m);
    writeByte(out, base);
}

unsigned tupletObj::spanF256()
{
    // With a span of 0, group() finds no members.
    if (base > one28th)
        return 0;
    // For n = 3 and a base of 3 this is 3 * 32 = 96.
    return (unsigned)n * (256u >> base);
}

musicItem* tupletObj::group(unsigned& written, unsigned& count)
{
    written = 0;
    count = 0;
    unsigned span = spanF256();
    musicItem* last = nullptr;
    // Members are counted by length, not number: with a span of 96, values of 64 and 32 fill the
    // group with count 2. The last member may overshoot the span, and a stop below leaves written
    // short of it, so callers must compare the two.
    for (musicItem* p = Pnext; p && written < span; p = p->Pnext) {
        classType t = p->type();
        if (t == Tbar || t == Ttime || t == Ttuplet)
            break;
        if (t == Trest || t == Tnote) {
            written += static_cast<restObj*>(p)->getf256();
            ++count;
            last = p;
        }
    }
    return last;
}

// ---------------------------------------------------------------------------
// chordSymbolObj
chordSymbolObj::chordSymbolObj(const char* t)
{
    copyText(text, t, chordTextMax);
}

chordSymbolObj::chordSymbolObj(std::istream& in)
{
    readText(in, text, chordTextMax);
}

classType chordSymbolObj::type() { return Tchord; }

void chordSymbolObj::fileWrite(std::ostream& out)
{
    writeByte(out, Tchord);
    writeText(out, text);
}

// ---------------------------------------------------------------------------
// lyricObj
lyricObj::lyricObj(const char* t, unsigned char f) : flags(f)
{
    copyText(text, t, lyricTextMax);
}

lyricObj::lyricObj(std::istream& in)
{
    flags = (unsigned char)readByte(in);
    readText(in, text, lyricTextMax);
}

classType lyricObj::type() { return Tlyric; }

void lyricObj::fileWrite(std::ostream& out)
{
    writeByte(out, Tlyric);
    writeByte(out, flags);
    writeText(out, text);
}

// ---------------------------------------------------------------------------
musicItem* copyNotation(musicItem* from)
{
    // The copy's links still point into the source's chain until the caller sets them. Null also
    // comes back for any other kind of item.
    switch (from->type()) {
    case Tending: return new (std::nothrow) endingObj(*static_cast<endingObj*>(from));
    case Ttuplet: return new (std::nothrow) tupletObj(*static_cast<tupletObj*>(from));
    case Tchord: return new (std::nothrow) chordSymbolObj(*static_cast<chordSymbolObj*>(from));
    case Tlyric: return new (std::nothrow) lyricObj(*static_cast<lyricObj*>(from));
    default: return nullptr;
    }
}

bool notationMeant(musicItem* it)
{
    switch (it->type()) {
    case Tending: {
        endingObj* e = static_cast<endingObj*>(it);
        return e->passes != 0 && e->bars != 0;
    }
    case Ttuplet: {
        tupletObj* t = static_cast<tupletObj*>(it);
        // A nonzero n also keeps the division in unitsOf defined.
        return t->n >= 2 && t->n <= 9 && t->m >= 1 && t->m <= 9 && t->n != t->m && t->base <= one28th;
    }
    case Tchord: return textFits(static_cast<chordSymbolObj*>(it)->text, chordTextMax);
    case Tlyric: {
        lyricObj* l = static_cast<lyricObj*>(it);
        // Admits flags 0 to 3, so both bits may be set together.
        return l->flags <= (LFhyphen | LFextender) && textFits(l->text, lyricTextMax);
    }
    default: return false;
    }
}
