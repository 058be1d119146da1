// SPDX-License-Identifier: GPL-3.0-or-later
// Item classes: construction, kinds, tune-file records, copies, and the
// globals of the score model.
#include "score/items.h"
#include "score/notation.h"

#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <streambuf>

#include "platform/verify.h"
#include "score/item_pool.h"
#include "score/record_bytes.h"

#define VERIFY_MODULE "MUSICLSS"

// ---------------------------------------------------------------------------
// Globals.
keyChangeObj current_key(0);
timeChangeObj current_time(4, 4);
accEnum accSet[7] = {natural, natural, natural, natural, natural, natural, natural};
pitchEnum clefFD = D;
unsigned tempo = 180;
const accSetByPitch getAccSet{};

void musicMessageStderr(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
}

musicMessageHook musicMessage = musicMessageStderr;

void showMusicMessage(const char* text)
{
    if (musicMessage)
        musicMessage(text);
}

// ---------------------------------------------------------------------------
// Where items are made.
static_assert(sizeof(restObj) <= itemPoolObj::slotBytes && sizeof(noteObj) <= itemPoolObj::slotBytes &&
                  sizeof(timeChangeObj) <= itemPoolObj::slotBytes && sizeof(keyChangeObj) <= itemPoolObj::slotBytes &&
                  sizeof(accidentalObj) <= itemPoolObj::slotBytes && sizeof(barLineObj) <= itemPoolObj::slotBytes &&
                  sizeof(tieObj) <= itemPoolObj::slotBytes,
              "every item fits a slot of the pool");

void* musicItem::operator new(std::size_t n, const std::nothrow_t&) noexcept
{
#if !ITEMS_IN_POOL
    return ::operator new(n, std::nothrow);
#else
    return n <= itemPoolObj::slotBytes ? itemPool().take() : ::operator new(n, std::nothrow);
#endif
}

void* musicItem::operator new(std::size_t n)
{
    // As the global operator new: the program's new handler is asked to
    // find memory (and may end the program) before the allocation fails.
    for (;;) {
        if (void* p = operator new(n, std::nothrow))
            return p;
        std::new_handler h = std::get_new_handler();
        if (!h) {
#if __cpp_exceptions
            throw std::bad_alloc();
#else
            std::abort();   // as the C++ library's own operator new without exceptions (the web page)
#endif
        }
        h();
    }
}

void musicItem::operator delete(void* p, std::size_t n) noexcept
{
#if !ITEMS_IN_POOL
    (void)n;
    ::operator delete(p);
#else
    if (n <= itemPoolObj::slotBytes)
        itemPool().give(p);
    else
        ::operator delete(p);
#endif
}

// ---------------------------------------------------------------------------
// Destruction.  Each item owns the rest of the chain; the chain is released
// here one item at a time, every item being cut loose before it is deleted,
// so that no destructor call nests inside another.
musicItem::~musicItem()
{
    musicItem* n = Pnext;
    Pnext = nullptr;
    while (n) {
        musicItem* after = n->Pnext;
        n->Pnext = nullptr;
        delete n;
        n = after;
    }
}

// ---------------------------------------------------------------------------
// restObj
restObj::restObj() : time_exp(quarter), dots(0) {}

restObj::restObj(timeExpEnum t, unsigned char d) : time_exp(t), dots(d) {}

restObj::restObj(std::istream& in)
{
    time_exp = timeExpEnum(readByte(in) & 0x0F);
    dots = readByte(in) & 0x07;
}

classType restObj::type() { return Trest; }

void restObj::fileWrite(std::ostream& out)
{
    writeByte(out, Trest);
    writeByte(out, time_exp);
    writeByte(out, dots);
}

// ---------------------------------------------------------------------------
// noteObj
noteObj::noteObj() : pitch(C), octave(4) {}

noteObj::noteObj(char level, timeExpEnum t, unsigned d) : restObj(t, (unsigned char)d)
{
    octave = (unsigned)(level / 7);
    pitch = pitchEnum(level % 7 + 1);
}

noteObj::noteObj(pitchEnum p, timeExpEnum t, unsigned d, unsigned o)
    : restObj(t, (unsigned char)d), pitch(p), octave(o)
{
}

noteObj::noteObj(std::istream& in) : restObj(in)
{
    pitch = pitchEnum(readByte(in) & 0x0F);
    octave = readByte(in) & 0x0F;
}

classType noteObj::type() { return Tnote; }

void noteObj::fileWrite(std::ostream& out)
{
    writeByte(out, Tnote);
    writeByte(out, time_exp);
    writeByte(out, dots);
    writeByte(out, pitch);
    writeByte(out, octave);
}

// ---------------------------------------------------------------------------
// timeChangeObj
timeChangeObj::timeChangeObj(std::istream& in)
{
    bpm = (unsigned char)readByte(in);
    nwb = (unsigned char)readByte(in);
}

classType timeChangeObj::type() { return Ttime; }

void timeChangeObj::fileWrite(std::ostream& out)
{
    writeByte(out, Ttime);
    writeByte(out, bpm);
    writeByte(out, nwb);
}

unsigned timeChangeObj::m256()
{
    if (!nwb)
        return 0;
    return (unsigned)bpm * 256u / nwb;
}

// ---------------------------------------------------------------------------
// keyChangeObj
keyChangeObj::keyChangeObj(std::istream& in) : minor(0)
{
    int v = (int)(readByte(in) & 0x0F);
    if (v >= 8)
        v -= 16;        // the low four bits as a signed number
    sharps = v;
}

classType keyChangeObj::type() { return Tkey; }

keyChangeObj::keyChangeObj(std::istream& in, bool minorRecord) : keyChangeObj(in)
{
    minor = minorRecord ? 1 : 0;
}

void keyChangeObj::fileWrite(std::ostream& out)
{
    writeByte(out, minor ? (unsigned)RminorKey : (unsigned)Tkey);
    writeByte(out, (unsigned)(signed char)sharps);
}

// ---------------------------------------------------------------------------
// accidentalObj
accidentalObj::accidentalObj(accEnum a, char level) : acc(a)
{
    setLvl(level);
}

accidentalObj::accidentalObj(accEnum a, pitchEnum p, unsigned char o) : acc(a), pitch(p), octave(o) {}

accidentalObj::accidentalObj(std::istream& in)
{
    acc = accEnum(readByte(in) & 0x0F);
    pitch = pitchEnum(readByte(in) & 0x0F);
    octave = readByte(in) & 0x0F;
}

void accidentalObj::setLvl(char level)
{
    octave = (unsigned)(level / 7);
    pitch = pitchEnum(level % 7 + 1);
}

classType accidentalObj::type() { return Tacc; }

void accidentalObj::fileWrite(std::ostream& out)
{
    writeByte(out, Tacc);
    writeByte(out, acc);
    writeByte(out, pitch);
    writeByte(out, octave);
}

// ---------------------------------------------------------------------------
// barLineObj
barLineObj::barLineObj(unsigned char t, unsigned char m) : thick(t & 7u), marks(m & 7u), prev(nullptr) {}

barLineObj::barLineObj(std::istream& in) : marks(0), prev(nullptr)
{
    thick = readByte(in) & 0x07;
}

// A marked bar line's record carries the marks as a whole byte, so that a
// value no bar line can mean is seen by the reader.
barLineObj::barLineObj(std::istream& in, unsigned& markByte) : barLineObj(in)
{
    markByte = readByte(in);
    marks = markByte & 0x07;
}

classType barLineObj::type() { return Tbar; }

void barLineObj::fileWrite(std::ostream& out)
{
    writeByte(out, marks ? (unsigned)RmarkedBar : (unsigned)Tbar);
    writeByte(out, thick);
    if (marks)
        writeByte(out, marks);
}

// ---------------------------------------------------------------------------
// tieObj
classType tieObj::type() { return Ttie; }

void tieObj::fileWrite(std::ostream& out)
{
    writeByte(out, Ttie);
}

// ---------------------------------------------------------------------------
// Copies.  A copy takes every field, the successor link and a bar line's back
// link included.
musicItem* _typeSwitch(musicItem* from)
{
    if (!from)
        return nullptr;
    switch (from->type()) {
    case Trest: return new restObj(*static_cast<restObj*>(from));
    case Tnote: return new noteObj(*static_cast<noteObj*>(from));
    case Ttime: return new timeChangeObj(*static_cast<timeChangeObj*>(from));
    case Tkey: return new keyChangeObj(*static_cast<keyChangeObj*>(from));
    case Tacc: return new accidentalObj(*static_cast<accidentalObj*>(from));
    case Tbar: return new barLineObj(*static_cast<barLineObj*>(from));
    case Ttie: return new tieObj(*static_cast<tieObj*>(from));
    case Tending:
    case Ttuplet:
    case Tchord:
    case Tlyric: return copyNotation(from);
    default: return nullptr;
    }
}

musicItem* copyList(musicItem* list)
{
    musicItem* head = nullptr;
    musicItem* tail = nullptr;
    for (musicItem* p = list; p; p = p->Pnext) {
        musicItem* c = _typeSwitch(p);
        if (!c)
            continue;
        c->Pnext = nullptr;     // the link taken over from the source
        if (tail)
            tail->Pnext = c;
        else
            head = c;
        tail = c;
    }
    return head;
}
