// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing tune files.  The records of endings, tuplets, chord
// symbols, lyrics, marked bar lines and minor keys are written only for
// those items, so that a tune without them is written as it always was.
#include "tunefile/tune_file.h"
#include "platform/alloc_failure.h"
#include "score/notation.h"
#include "tunefile/regular_file.h"
#include "tunefile/safe_save.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <istream>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Reading.

// Values that fit their fields but that no tune can mean end the tune, as an
// unknown type byte does.  Everything else that fits is kept.
static bool meant(musicItem* it)
{
    switch (it->type()) {
    case Trest:
        return static_cast<restObj*>(it)->time_exp <= one28th;
    case Tnote: {
        noteObj* n = static_cast<noteObj*>(it);
        return n->time_exp <= one28th && n->pitch >= C && n->pitch <= B;
    }
    case Ttime: {
        timeChangeObj* t = static_cast<timeChangeObj*>(it);
        return t->bpm != 0 && t->nwb != 0;
    }
    case Tkey:
        return static_cast<keyChangeObj*>(it)->sharps >= -7;
    case Tacc: {
        accidentalObj* a = static_cast<accidentalObj*>(it);
        return a->acc <= doubleSharp && a->pitch >= C && a->pitch <= B;
    }
    case Tending:
    case Ttuplet:
    case Tchord:
    case Tlyric:
        return notationMeant(it);
    default:
        return true;
    }
}

// The next item of the file, or null at the end of the tune.  A read error
// of the file counts as its end.
static musicItem* readItem(std::istream& in, bool& noMemory)
{
    ALLOC_TRY {
        std::streambuf* sb = in.rdbuf();
        int t = sb ? sb->sbumpc() : std::char_traits<char>::eof();
        musicItem* it = nullptr;
        switch (t) {
        case Trest: it = new restObj(in); break;
        case Tnote: it = new noteObj(in); break;
        case Ttime: it = new timeChangeObj(in); break;
        case Tkey: it = new keyChangeObj(in); break;
        case Tacc: it = new accidentalObj(in); break;
        case Tbar: it = new barLineObj(in); break;
        case Ttie: it = new tieObj(); break;
        case Tending: it = new endingObj(in); break;
        case Ttuplet: it = new tupletObj(in); break;
        case Tchord: it = new chordSymbolObj(in); break;
        case Tlyric: it = new lyricObj(in); break;
        case RminorKey: it = new keyChangeObj(in, true); break;
        case RmarkedBar: {
            // marks of no bar line, or none (a bar line without marks has
            // a record of its own), can be no bar line's
            unsigned marks = 0;
            it = new barLineObj(in, marks);
            if (marks == 0 || marks > 7)
                in.setstate(std::ios::failbit);
            break;
        }
        default: break;         // the end byte, the end of the file, or no record type
        }
        if (it && (!in || !meant(it))) {    // cut short by the end of the file, or damaged
            delete it;
            it = nullptr;
        }
        return it;
    } ALLOC_CATCH {
        noMemory = true;
        return nullptr;
    } ALLOC_CATCH_ANY {
        return nullptr;
    }
}

musicItem* readMelody(std::istream& in)
{
    musicItem* head = nullptr;
    musicItem* tail = nullptr;
    bool noMemory = false;
    while (musicItem* it = readItem(in, noMemory)) {
        if (tail)
            tail->Pnext = it;
        else
            head = it;
        tail = it;
    }
    if (noMemory) {
        // a part of the tune would pass for the whole of it
        while (head) {
            musicItem* n = head->Pnext;
            head->Pnext = nullptr;
            delete head;
            head = n;
        }
        return nullptr;
    }

    // A tie at the head joins nothing; the others are checked as the editor
    // checks them after every change.
    while (head && head->type() == Ttie) {
        musicItem* n = head->Pnext;
        head->Pnext = nullptr;
        delete head;
        head = n;
    }
    if (head) {
        checkTies(head);
        head->remapBars();
    }
    return head;
}

// The bytes of an open file.  A read error counts as the end of the file.
class fileInBuf : public std::streambuf {
public:
    explicit fileInBuf(int f) : fd(f), buf(1 << 16) {}

protected:
    int_type underflow() override
    {
        ssize_t n;
        do
            n = ::read(fd, buf.data(), buf.size());
        while (n < 0 && errno == EINTR);
        if (n <= 0)
            return traits_type::eof();
        setg(buf.data(), buf.data(), buf.data() + n);
        return traits_type::to_int_type(buf[0]);
    }

private:
    int fd;
    std::vector<char> buf;
};

musicItem* loadMelody(const char* fn)
{
    if (!fn)
        return nullptr;
    int fd = openRegularFile(fn);
    if (fd < 0)
        return nullptr;
    fileInBuf fb(fd);
    std::istream in(&fb);
    musicItem* head = readMelody(in);
    ::close(fd);
    return head;
}

// ---------------------------------------------------------------------------
// Writing.

void writeMelody(std::ostream& out, musicItem* first)
{
    for (musicItem* p = first; p; p = p->Pnext)
        p->fileWrite(out);
    if (!out.rdbuf() || out.rdbuf()->sputc(0) == std::char_traits<char>::eof())
        out.setstate(std::ios::badbit);
}

int saveMelody(const char* fn, musicItem* first)
{
    if (!fn || !first || !*fn)
        return 1;
    // A device or a pipe takes the bytes whole, at once; a file is written
    // through the safe save a block at a time.
    struct stat st;
    if (::stat(fn, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        std::ostringstream buf(std::ios::out | std::ios::binary);
        writeMelody(buf, first);
        if (!buf)
            return 1;
        const std::string data = buf.str();
        return saveFileBytes(fn, data.data(), data.size());
    }
    safeSaveObj save;
    if (save.begin(fn) != 0)
        return 1;
    return saveMelodyTo(save, first);
}

int saveMelodyTo(safeSaveObj& save, musicItem* first)
{
    safeSaveBufObj sb(save);
    std::ostream out(&sb);
    writeMelody(out, first);
    if (!out || sb.flush() != 0) {
        save.abandon();
        return 1;
    }
    return save.commit();
}
