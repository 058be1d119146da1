// SPDX-License-Identifier: GPL-3.0-or-later
// The undo history: steps of changed middles of the melody and the clipboard.
#include "app/undo.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "app/menu_commands.h"
#include "platform/key_codes.h"
#include "platform/window.h"
#include "score/items.h"
#include "score/notation.h"
#include "staff/staff_view.h"
#include "toolkit/mouse.h"

namespace {

typedef std::uint32_t code_t;

// The kind of an item, told by its class's type information, which costs a
// load where the virtual type() costs a call that the walk cannot foresee.
classType kindOf(musicItem* it)
{
    static const std::type_info* const kinds[] = {&typeid(noteObj), &typeid(barLineObj), &typeid(restObj),
                                                  &typeid(tieObj), &typeid(accidentalObj), &typeid(keyChangeObj),
                                                  &typeid(timeChangeObj)};
    static const classType types[] = {Tnote, Tbar, Trest, Ttie, Tacc, Tkey, Ttime};
    const std::type_info* t = &typeid(*it);
    for (int i = 0; i < 7; ++i)
        if (t == kinds[i])
            return types[i];
    return it->type();
}

// Codes of the marks of notation (the low four bits), in the values that
// no older kind uses.
enum : code_t { Cending = 9, Ctuplet = 10, Ctext = 11 };

// Chord symbols and lyrics hold more than a code: each different one is kept
// once, by its tune-file record, and its code is its place in that list.
struct textItems {
    std::unordered_map<std::string, code_t> byRecord;
    std::vector<musicItem*> items;
};

textItems& texts()
{
    static textItems* t = new textItems;
    return *t;
}

// A copy of a chord symbol or lyric, owning nothing.
musicItem* textCopy(musicItem* it)
{
    musicItem* c;
    if (it->type() == Tchord)
        c = new chordSymbolObj(*static_cast<chordSymbolObj*>(it));
    else
        c = new lyricObj(*static_cast<lyricObj*>(it));
    c->Pnext = nullptr;
    return c;
}

code_t textCode(musicItem* it)
{
    std::ostringstream rec(std::ios::out | std::ios::binary);
    it->fileWrite(rec);
    textItems& t = texts();
    auto f = t.byRecord.find(rec.str());
    if (f != t.byRecord.end())
        return f->second;
    code_t c = Ctext | (code_t)t.items.size() << 4;
    t.items.push_back(textCopy(it));
    t.byRecord.emplace(rec.str(), c);
    return c;
}

// One item as a code: the kind in the low four bits, the fields above.
code_t encode(musicItem* it)
{
    switch (kindOf(it)) {
    case Trest: {
        restObj* r = static_cast<restObj*>(it);
        return Trest | (code_t)r->time_exp << 4 | (code_t)r->dots << 8;
    }
    case Tnote: {
        noteObj* n = static_cast<noteObj*>(it);
        return Tnote | (code_t)n->time_exp << 4 | (code_t)n->dots << 8 | (code_t)n->pitch << 12 |
               (code_t)n->octave << 16;
    }
    case Ttime: {
        timeChangeObj* t = static_cast<timeChangeObj*>(it);
        return Ttime | (code_t)t->bpm << 4 | (code_t)t->nwb << 12;
    }
    case Tkey: {
        keyChangeObj* k = static_cast<keyChangeObj*>(it);
        return Tkey | ((code_t)k->sharps & 15) << 4 | (code_t)k->minor << 8;
    }
    case Tacc: {
        accidentalObj* a = static_cast<accidentalObj*>(it);
        return Tacc | (code_t)a->acc << 4 | (code_t)a->pitch << 8 | (code_t)a->octave << 12;
    }
    case Tbar: {
        barLineObj* b = static_cast<barLineObj*>(it);
        return Tbar | (code_t)b->thick << 4 | (code_t)b->marks << 7;
    }
    case Tending: {
        endingObj* e = static_cast<endingObj*>(it);
        return Cending | (code_t)e->passes << 4 | (code_t)e->bars << 12;
    }
    case Ttuplet: {
        tupletObj* t = static_cast<tupletObj*>(it);
        return Ctuplet | (code_t)t->n << 4 | (code_t)t->m << 12 | (code_t)t->base << 20;
    }
    case Tchord:
    case Tlyric:
        return textCode(it);
    default:
        return kindOf(it);
    }
}

musicItem* decode(code_t c)
{
    unsigned f = c >> 4;
    switch (c & 15) {
    case Trest: return new restObj(timeExpEnum(f & 15), (unsigned char)(f >> 4 & 7));
    case Tnote:
        return new noteObj(pitchEnum(f >> 8 & 15), timeExpEnum(f & 15), f >> 4 & 7, f >> 12 & 15);
    case Ttime: return new timeChangeObj(f & 255, f >> 8 & 255);
    case Tkey: {
        int s = (int)(f & 15);
        keyChangeObj* k = new keyChangeObj((char)(s >= 8 ? s - 16 : s));
        k->minor = f >> 4 & 1;
        return k;
    }
    case Tacc: return new accidentalObj(accEnum(f & 15), pitchEnum(f >> 4 & 15), (unsigned char)(f >> 8 & 15));
    case Tbar: return new barLineObj((unsigned char)(f & 7), (unsigned char)(f >> 3 & 7));
    case Cending: return new endingObj((unsigned char)(f & 255), (unsigned char)(f >> 8 & 255));
    case Ctuplet: return new tupletObj((unsigned char)(f & 255), (unsigned char)(f >> 8 & 255), timeExpEnum(f >> 16 & 15));
    case Ctext: return textCopy(texts().items[f]);
    default: return new tieObj();
    }
}

// What one item costs the history: the object and the allocator's share.
constexpr std::size_t ITEM_BYTES = 48;

// A changed middle of one chain (0 the melody, 1 the clipboard): from item
// `at`, `len` items of the state the step left were there; `held` is the
// chain of the items that stand there in the other state (heldLen of them).
struct change {
    int which;
    unsigned at;
    unsigned len;
    unsigned heldLen;
    musicItem* held;
};

struct step {
    change c[2];
    int n;
    unsigned posBefore, posAfter;   // window start before and after the action
    unsigned char swapBefore, swapAfter;
    unsigned long versionBefore, versionAfter;
    std::string nameBefore, nameAfter;   // the melody's own file
};

struct history {
    bool started = false;
    std::vector<code_t> img[2];     // the melody and the clipboard as last seen
    std::vector<code_t> scratch;
    std::vector<code_t> cleanImg;   // the melody when it was last marked clean
    bool cleanKnown = true;
    int modified = 0;
    unsigned pos = 0;               // window start at the last checkpoint
    unsigned char swap = 0;         // Swap's check mark at the last checkpoint
    std::string liveName;           // the melody's own file as set now
    std::string name;               // ... at the last checkpoint
    unsigned long version = 1, nextVersion = 2;
    unsigned long cleanMarks = 0;   // undoMarkClean calls so far
    std::deque<step> steps;         // steps[0..done) are done, the rest undone
    std::size_t done = 0;
    std::size_t bytes = 0;
    std::size_t budget = 64u << 20;
    int busy = 0;                   // inside a change of the history
};

history& H()
{
    static history* h = new history;
    return *h;
}

musicItem*& headOf(int which)
{
    return which ? clipboard : staff.first;
}

void encodeChain(musicItem* m, std::vector<code_t>& out)
{
    out.clear();
    for (; m; m = m->next())
        out.push_back(encode(m));
}

unsigned char swapMark()
{
    return (mainPullMenu.getSpecial(2, CMD_SWAP & 255) & OP_check) ? 1 : 0;
}

std::size_t stepBytes(const step& s)
{
    std::size_t b = sizeof(step);
    for (int i = 0; i < s.n; ++i)
        b += s.c[i].heldLen * ITEM_BYTES;
    return b;
}

void freeStep(step& s)
{
    for (int i = 0; i < s.n; ++i) {
        delete s.c[i].held;
        s.c[i].held = nullptr;
    }
}

// Forgets the undone steps: a new action starts a new branch.
void dropRedo()
{
    history& h = H();
    while (h.steps.size() > h.done) {
        h.bytes -= stepBytes(h.steps.back());
        freeStep(h.steps.back());
        h.steps.pop_back();
    }
}

// Keeps the history within its budget, oldest steps first (the newest one
// always stays, however large).
void trim()
{
    history& h = H();
    while (h.bytes > h.budget && h.done > 1) {
        h.bytes -= stepBytes(h.steps.front());
        freeStep(h.steps.front());
        h.steps.pop_front();
        --h.done;
    }
}

// Marks the history as being changed for as long as it lives.
struct changing {
    changing();
    ~changing();
};

void recomputeModified()
{
    history& h = H();
    h.modified = !h.cleanKnown || h.img[0] != h.cleanImg;
}

// Compares chain `which` with its image; on a difference fills ch with the
// changed middle (the old items rebuilt from the image) and takes the new
// image.  Returns 1 when the chain changed.
int diff(int which, change& ch)
{
    history& h = H();
    std::vector<code_t>& old = h.img[which];
    // Most checkpoints find nothing changed: the walk only compares.
    musicItem* m = headOf(which);
    std::size_t same = 0;
    while (m && same < old.size() && encode(m) == old[same]) {
        m = m->next();
        ++same;
    }
    if (!m && same == old.size())
        return 0;
    std::vector<code_t>& now = h.scratch;
    now.assign(old.begin(), old.begin() + (std::ptrdiff_t)same);
    for (; m; m = m->next())
        now.push_back(encode(m));
    std::size_t n = old.size() < now.size() ? old.size() : now.size();
    std::size_t p = same < n ? same : n;
    std::size_t s = 0;
    while (s < n - p && old[old.size() - 1 - s] == now[now.size() - 1 - s])
        ++s;
    ch.which = which;
    ch.at = (unsigned)p;
    ch.len = (unsigned)(now.size() - p - s);
    ch.heldLen = (unsigned)(old.size() - p - s);
    ch.held = nullptr;
    musicItem* tail = nullptr;
    for (std::size_t i = p; i < old.size() - s; ++i) {
        musicItem* it = decode(old[i]);
        if (tail)
            tail->Pnext = it;
        else
            ch.held = it;
        tail = it;
    }
    old.swap(now);
    return 1;
}

// Puts the held middle of ch into its chain and keeps what was there, so that
// the same change applied again goes back.  The bar lines' back links are
// set again where they can have changed: in the middle and at the first bar
// line after it.
void swapIn(change& ch)
{
    history& h = H();
    musicItem*& head = headOf(ch.which);
    musicItem* before = nullptr;
    musicItem* lastBar = head;
    musicItem* it = head;
    for (unsigned i = 0; i < ch.at; ++i) {
        if (kindOf(it) == Tbar)
            lastBar = it;
        before = it;
        it = it->next();
    }
    musicItem* out = nullptr;
    if (ch.len) {
        out = it;
        musicItem* last = it;
        for (unsigned i = 1; i < ch.len; ++i)
            last = last->next();
        it = last->next();
        last->Pnext = nullptr;
    }
    musicItem*& link = before ? before->Pnext : head;
    link = ch.held ? ch.held : it;
    if (!before)
        lastBar = head;
    std::vector<code_t> codes;
    codes.reserve(ch.heldLen);
    for (musicItem* p = ch.held; p; p = p->next()) {
        codes.push_back(encode(p));
        if ((codes.back() & 15) == Tbar) {
            static_cast<barLineObj*>(p)->prev = lastBar;
            lastBar = p;
        }
        if (!p->next()) {
            p->Pnext = it;
            break;
        }
    }
    for (musicItem* p = it; p; p = p->next()) {
        if (kindOf(p) == Tbar) {
            static_cast<barLineObj*>(p)->prev = lastBar;
            break;
        }
    }
    std::vector<code_t>& img = h.img[ch.which];
    img.erase(img.begin() + ch.at, img.begin() + ch.at + ch.len);
    img.insert(img.begin() + ch.at, codes.begin(), codes.end());
    ch.held = out;
    unsigned t = ch.len;
    ch.len = ch.heldLen;
    ch.heldLen = t;
}

// The staff after its chain was replaced underneath it: the count, the
// window start at index `at` (or the last item) with the key and time in
// force there, the marks, and the picture.
void settle(unsigned at, unsigned char swap)
{
    history& h = H();
    musicItem* first = staff.first;
    staff.numNotes = (unsigned)h.img[0].size();
    if (staff.numNotes && at >= staff.numNotes)
        at = staff.numNotes - 1;
    staff.stKey.set(0);
    staff.stKey.minor = 0;
    staff.stTime.set(4, 4);
    musicItem* cur = first;
    for (unsigned i = 0; cur && i < at; ++i) {
        code_t c = h.img[0][i];
        if ((c & 15) == Tkey) {
            staff.stKey.set((char)static_cast<keyChangeObj*>(cur)->sharps);
            staff.stKey.minor = static_cast<keyChangeObj*>(cur)->minor;
        } else if ((c & 15) == Ttime)
            staff.stTime.set(static_cast<timeChangeObj*>(cur)->bpm, static_cast<timeChangeObj*>(cur)->nwb);
        cur = cur->next();
    }
    staff.cur = cur;
    staff.curNote = first ? at : 0;
    current_key.set((char)staff.stKey);
    current_key.minor = staff.stKey.minor;
    current_time.set(staff.stTime.getBpm(), staff.stTime.getNwb());
    optionEnum m = swap ? OP_check : OP_none;
    mainPullMenu.setSpecial(2, CMD_SWAP & 255, static_cast<optionEnum>(
        (mainPullMenu.getSpecial(2, CMD_SWAP & 255) & ~OP_check) | m));
    optionEnum cm = clipboard ? OP_none : OP_fade;
    mainPullMenu.setSpecial(2, CMD_PASTE & 255, cm);
    mainPullMenu.setSpecial(2, CMD_CLEAR & 255, cm);
    if (staff.active) {
        mouse.hide();
        staff.noRange();
        staff.show(0);
        staff.showMelody(0);
        if (!staff.getFirst())
            staff.show(0);      // an empty melody shows the clef alone, as New and start-up do
        staff.upDateBar();
        mouse.show();
    } else {
        staff.rngB = 0;
    }
}

void start()
{
    history& h = H();
    if (h.started)
        return;
    h.started = true;
    encodeChain(staff.first, h.img[0]);
    encodeChain(clipboard, h.img[1]);
    h.cleanImg = h.img[0];
    h.pos = staff.curNote;
    h.swap = swapMark();
    h.name = h.liveName;
}

changing::changing() { ++H().busy; }
changing::~changing() { --H().busy; }

} // namespace

void undoCheckpoint()
{
    changing busy;
    // The action ends here: what it drew goes to the window before its
    // step is recorded.
    window_show();
    history& h = H();
    if (!h.started) {
        start();
        return;
    }
    step s{};
    s.n = 0;
    if (diff(0, s.c[s.n]))
        ++s.n;
    bool melody = s.n > 0;
    if (diff(1, s.c[s.n]))
        ++s.n;
    unsigned char sw = swapMark();
    if (!s.n && sw == h.swap) {
        // A save names the melody without changing it: no step of its own,
        // so that the next undo takes back the last change.
        h.name = h.liveName;
        h.pos = staff.curNote;      // the window may have moved: undo comes back here
        return;
    }
    dropRedo();
    s.posBefore = h.pos;
    s.posAfter = staff.curNote;
    s.swapBefore = h.swap;
    s.swapAfter = sw;
    s.versionBefore = h.version;
    if (melody)
        h.version = h.nextVersion++;
    s.versionAfter = h.version;
    s.nameBefore = h.name;
    s.nameAfter = h.liveName;
    h.name = h.liveName;
    h.pos = staff.curNote;
    h.swap = sw;
    h.steps.push_back(s);
    h.done = h.steps.size();
    h.bytes += stepBytes(s);
    trim();
    if (melody)
        recomputeModified();
}

int undoStep(int redo)
{
    changing busy;
    undoCheckpoint();
    history& h = H();
    if (redo ? h.done >= h.steps.size() : h.done == 0)
        return 0;
    step& s = h.steps[redo ? h.done : h.done - 1];
    std::size_t before = stepBytes(s);
    for (int i = redo ? 0 : s.n - 1; redo ? i < s.n : i >= 0; redo ? ++i : --i)
        swapIn(s.c[i]);
    h.bytes = h.bytes - before + stepBytes(s);
    h.done += redo ? 1 : -1;
    unsigned at = redo ? s.posAfter : s.posBefore;
    h.swap = redo ? s.swapAfter : s.swapBefore;
    h.version = redo ? s.versionAfter : s.versionBefore;
    if (s.nameBefore != s.nameAfter)      // an Open or a New: its file goes with it
        h.name = h.liveName = redo ? s.nameAfter : s.nameBefore;
    settle(at, h.swap);
    h.pos = staff.curNote;
    recomputeModified();
    return 1;
}

void undoMarkClean()
{
    changing busy;
    undoCheckpoint();
    history& h = H();
    h.cleanImg = h.img[0];
    h.cleanKnown = true;
    h.modified = 0;
    ++h.cleanMarks;
}

unsigned long undoCleanMarks()
{
    return H().cleanMarks;
}

int undoModified()
{
    return H().modified;
}

void undoClear()
{
    changing busy;
    history& h = H();
    h.done = 0;
    dropRedo();
    h.bytes = 0;
    h.started = false;
    start();
    h.modified = 0;
}

int undoKey(int code)
{
    // Ctrl+Z and Ctrl+Y: the control character and the letter's scan code.
    if (code == KEY_CTRL_Z)
        undoStep(0);
    else if (code == KEY_CTRL_Y)
        undoStep(1);
    else
        return 0;
    return 1;
}

void undoSetName(const char* name)
{
    H().liveName = name ? name : "";
}

const char* undoName()
{
    return H().liveName.c_str();
}

unsigned long undoMelodyVersion()
{
    return H().version;
}

std::size_t undoDepth()
{
    return H().steps.size();
}

std::size_t undoBytes()
{
    history& h = H();
    return h.bytes + (h.img[0].capacity() + h.img[1].capacity() + h.scratch.capacity() + h.cleanImg.capacity()) *
                         sizeof(code_t);
}

int undoShed()
{
    history& h = H();
    if (h.busy || h.steps.empty())
        return 0;
    changing busy;
    if (h.done > 0) {
        h.bytes -= stepBytes(h.steps.front());
        freeStep(h.steps.front());
        h.steps.pop_front();
        --h.done;
    } else {
        h.bytes -= stepBytes(h.steps.back());
        freeStep(h.steps.back());
        h.steps.pop_back();
    }
    const std::size_t least = 1u << 20;
    if (h.budget > h.bytes)
        h.budget = h.bytes > least ? h.bytes : least;
    return 1;
}

void undoSetBudget(std::size_t bytes)
{
    changing busy;
    H().budget = bytes;
    trim();
}
