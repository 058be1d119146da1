// SPDX-License-Identifier: GPL-3.0-or-later
// Standard MIDI Files: written as type 1 with a tempo track and one melody
// track, the music as it is played (repeats taken, endings on their passes),
// at 4096 ticks a quarter (every value the model holds, up to seven dots on
// a 128th, is a whole number of ticks), or 20160 when the melody has a
// tuplet (its members are then whole numbers of ticks, but for the shortest
// values in groups of two, four or eight, which fall on the nearest tick;
// times are kept exactly, so nothing drifts); read from the first track
// that has notes outside channel 10.
//
// What the model holds beyond notes goes into the events of the format:
// lyric syllables are lyric events on their notes (a syllable with a hyphen
// to the next ends in "-"), chord symbols text events at their values in
// the melody track, a minor key the key signature's minor flag, and a
// pickup a time signature of its own length for the first bar, the bars'
// time signature from the first downbeat after it.  The reader takes them
// back from there, and finds the tuplets in the notes' timing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "interchange/build.h"

namespace {

const unsigned ticksPerQuarter = unitsPerWhole / 4;

void be(std::string& s, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; i--)
        s.push_back((char)((v >> (8 * i)) & 0xff));
}

void vlq(std::string& s, uint32_t v)
{
    char b[5];
    int n = 0;
    b[n++] = (char)(v & 0x7f);
    while (v >>= 7)
        b[n++] = (char)(0x80 | (v & 0x7f));
    while (n)
        s.push_back(b[--n]);
}

// A track's events as they are written: absolute tick and bytes.
struct trackObj {
    std::string data;
    unsigned long long last = 0;
    unsigned long long end = 0; // where the track ends: after its last value
    void at(unsigned long long tick)
    {
        vlq(data, (uint32_t)(tick - last));
        last = tick;
    }
    void meta(unsigned long long tick, unsigned char type, const std::string& bytes)
    {
        at(tick);
        data.push_back((char)0xff);
        data.push_back((char)type);
        vlq(data, (uint32_t)bytes.size());
        data += bytes;
    }
    void chunk(std::string& out)
    {
        meta(end > last ? end : last, 0x2f, "");
        out += "MTrk";
        be(out, (uint32_t)data.size(), 4);
        out += data;
    }
};

std::string tempoBytes(unsigned tempo, unsigned nwb)
{
    // The beat is 1/nwb: a quarter lasts nwb / 4 beats.
    double us = 60e6 / (tempo ? tempo : 1) * (nwb ? nwb : 4) / 4.0;
    uint32_t v = (uint32_t)std::min(16777215.0, std::max(1.0, std::round(us)));
    std::string s;
    be(s, v, 3);
    return s;
}

} // namespace

namespace {

// Exact times of the writer, in 1/5160960 of a whole note: every value the
// model holds (16384ths) and every tuplet member (the reading's units) is a
// whole number of them.
const unsigned long long fineWhole = 5160960;
const unsigned long long finePerValueUnit = fineWhole / unitsPerWhole;    // 315
const unsigned long long finePerReadUnit = fineWhole / wholeUnits;         // 8
const unsigned tupletTicksPerQuarter = 20160;

unsigned long long fineLength(const readEventObj& e)
{
    if (e.tupletN)
        return e.units * finePerReadUnit;
    return valueUnits(e.timeExp, e.dots) * finePerValueUnit;
}

std::string timeBytes(unsigned bpm, unsigned p)
{
    unsigned dd = 0;
    while ((1u << dd) < p)
        dd++;
    std::string b;
    b.push_back((char)bpm);
    b.push_back((char)dd);
    b.push_back((char)std::max(1u, 96u / p));
    b.push_back(8);
    return b;
}

// The pickup: the music before the first bar line, when that bar line ends
// the pickup and the bar it leaves is shorter than the bar of the time in
// force.  It is stated as a time signature of its own length (num / den)
// where one can say it, so that every note keeps its time and the first
// downbeat after it starts a bar; a length no time signature holds (part of
// a tuplet) is instead the end of a bar that starts with silence (lead).
struct pickupObj {
    std::size_t bar = 0;                // the event of its bar line; 0 for no pickup
    unsigned long long at = 0;          // where it ends, in fine units
    unsigned num = 0, den = 0;          // its time signature; 0 for none
    unsigned long long lead = 0;        // the silence before it, in fine units
};

pickupObj findPickup(const std::vector<readEventObj>& ev)
{
    pickupObj pk;
    unsigned long long pos = 0;
    for (std::size_t i = 0; i < ev.size(); i++) {
        const readEventObj& e = ev[i];
        if (e.kind == RKnote || e.kind == RKrest)
            pos += fineLength(e);
        if (e.kind != RKbar)
            continue;
        if (pos == 0)
            continue;           // a bar line at the head closes no bar
        if (!(e.marks & BMpickup))
            return pk;
        unsigned bpm = e.bpm ? e.bpm : 1, p = nearestPowerOfTwo(e.nwb ? e.nwb : 4);
        // the bar as the file states it: bpm / p of a whole note
        if (pos * p >= fineWhole * bpm)
            return pk;
        pk.bar = i;
        pk.at = pos;
        for (unsigned d = p; d <= 128; d *= 2)
            if (pos * d % fineWhole == 0 && pos * d / fineWhole <= 255) {
                pk.num = (unsigned)(pos * d / fineWhole);
                pk.den = d;
                return pk;
            }
        // the bar's length less the pickup's, rounded to the fine units
        pk.lead = fineWhole * bpm / p - pos;
        return pk;
    }
    return pk;
}

} // namespace

int writeMidi(musicItem* first, const exportOptsObj& o, std::string& out, std::string& notes)
{
    std::vector<readEventObj> ev;
    playedOrder(first, ev);
    bool tuplets = false;
    for (auto& e : ev)
        tuplets = tuplets || e.tupletN;
    const unsigned tpq = tuplets ? tupletTicksPerQuarter : ticksPerQuarter;
    const unsigned long long finePerTick = fineWhole / 4 / tpq;
    // ticks of an exact time: the nearest (a value of a tuplet's members
    // with several dots on a short value may fall between two)
    auto tickOf = [finePerTick](unsigned long long fine) { return (fine + finePerTick / 2) / finePerTick; };

    const pickupObj pk = findPickup(ev);
    if (pk.bar && !pk.den)
        notes += "pickup written as the end of a bar that starts with silence\n";
    bool pickupTimeDone = false;        // its time signature is written
    bool barsTimeDue = false;           // the bars' time signature is due after it
    std::string barsTime = timeBytes(4, 4);

    trackObj tempoTrack, melody;
    if (!o.title.empty())
        tempoTrack.meta(0, 0x03, o.title);
    melody.meta(0, 0x03, "Melody");
    if (o.program >= 0 && o.program <= 127) {
        // the instrument, before the first note
        melody.at(0);
        melody.data += "\xC0";
        melody.data.push_back((char)o.program);
    }
    unsigned long long pos = 0;         // fine units
    unsigned long long now = 0;         // ticks
    bool anyValue = false;
    unsigned nwb = 4;
    unsigned timeBpm = 4, timeP = 4;    // the time stated last
    int keySharps = 0;                  // the key stated last
    bool keyMinor = false;
    bool tempoDone = false;
    bool sounding = false;
    int key = 0;
    unsigned clamped = 0;
    unsigned extenders = 0;     // a lyric event has none: the note goes on alone
    for (std::size_t i = 0; i < ev.size(); i++) {
        const readEventObj& e = ev[i];
        switch (e.kind) {
        case RKkey: {
            // a key or time played again that changes nothing, on a repeat,
            // is not stated again (a time signature would start a bar)
            if (e.pass > 1 && e.sharps == keySharps && e.minor == keyMinor)
                break;
            keySharps = e.sharps;
            keyMinor = e.minor;
            std::string b;
            b.push_back((char)(signed char)e.sharps);
            b.push_back(e.minor ? 1 : 0);
            tempoTrack.meta(now, 0x59, b);
            break;
        }
        case RKtime: {
            unsigned p = nearestPowerOfTwo(e.nwb);
            unsigned bpm = e.bpm ? e.bpm : 1;
            if (e.pass > 1 && bpm == timeBpm && p == timeP)
                break;
            timeBpm = bpm;
            timeP = p;
            if (p != e.nwb || bpm != e.bpm)
                notes += "time " + std::to_string(e.bpm) + "/" + std::to_string(e.nwb) + " written as " +
                         std::to_string(bpm) + "/" + std::to_string(p) + "\n";
            if (pk.den && i < pk.bar) {
                // inside the pickup: its own length stands for the bar
                barsTime = timeBytes(bpm, p);
                barsTimeDue = true;
                if (!pickupTimeDone)
                    tempoTrack.meta(now, 0x58, timeBytes(pk.num, pk.den));
                pickupTimeDone = true;
            } else {
                tempoTrack.meta(now, 0x58, timeBytes(bpm, p));
                barsTimeDue = false;
            }
            if (!tempoDone || e.nwb != nwb)
                tempoTrack.meta(now, 0x51, tempoBytes(o.tempo, e.nwb));
            tempoDone = true;
            nwb = e.nwb;
            break;
        }
        case RKbar:
            if (pk.den && i == pk.bar)
                barsTimeDue = true;
            break;
        case RKnote:
        case RKrest: {
            if (!anyValue) {
                anyValue = true;
                pos += pk.lead;
                now = tickOf(pos);
            }
            if (!tempoDone) {
                tempoTrack.meta(0, 0x51, tempoBytes(o.tempo, nwb));
                tempoDone = true;
            }
            if (pk.den && !pickupTimeDone) {
                // the pickup of a melody without a time signature: 4/4
                tempoTrack.meta(0, 0x58, timeBytes(pk.num, pk.den));
                pickupTimeDone = true;
                barsTimeDue = true;
            }
            if (barsTimeDue && i > pk.bar) {
                tempoTrack.meta(now, 0x58, barsTime);
                barsTimeDue = false;
            }
            if (e.chord)
                melody.meta(now, 0x01, e.chord->text);
            if (e.lyric) {
                melody.meta(now, 0x05, std::string(e.lyric->text) + (e.lyric->flags & LFhyphen ? "-" : ""));
                extenders += e.pass == 1 && (e.lyric->flags & LFextender);
            }
            if (e.kind == RKnote && !(e.tiedFrom && sounding)) {
                if (sounding) {
                    // a tie the played order does not follow: the note ends here
                    melody.at(now);
                    melody.data += "\x80";
                    melody.data.push_back((char)key);
                    melody.data.push_back((char)64);
                }
                key = e.key;
                if (key < 0 || key > 127) {
                    clamped++;
                    key = key < 0 ? 0 : 127;
                }
                melody.at(now);
                melody.data += "\x90";
                melody.data.push_back((char)key);
                melody.data.push_back((char)80);
            }
            pos += fineLength(e);
            now = tickOf(pos);
            sounding = e.kind == RKnote && e.tieNext;
            if (e.kind == RKnote && !sounding) {
                melody.at(now);
                melody.data += "\x80";
                melody.data.push_back((char)key);
                melody.data.push_back((char)64);
            }
            break;
        }
        default:
            break;
        }
    }
    if (sounding) {
        melody.at(now);
        melody.data += "\x80";
        melody.data.push_back((char)key);
        melody.data.push_back((char)64);
    }
    if (!tempoDone)
        tempoTrack.meta(0, 0x51, tempoBytes(o.tempo, nwb));
    melody.end = now;
    if (clamped)
        notes += std::to_string(clamped) + " notes outside the MIDI range written at its edge\n";
    if (extenders)
        notes += std::to_string(extenders) + (extenders == 1 ? " lyric extender" : " lyric extenders") + " left out\n";
    out += "MThd";
    be(out, 6, 4);
    be(out, 1, 2);
    be(out, 2, 2);
    be(out, tpq, 2);
    tempoTrack.chunk(out);
    melody.chunk(out);
    return 0;
}

namespace {

// A note in units (to the nearest 256th), and in the file's ticks.
struct midiNote {
    unsigned long long on, off;
    int key;
    unsigned long long rawOn, rawOff;
};

struct midiMeta {
    unsigned long long tick;
    int kind; // 0 key, 1 time
    int a, b;
    unsigned long long rawTick = 0;
};

// A lyric or text event of a track.
struct midiText {
    unsigned long long tick;
    std::string text;
};

// Texts longer than this are cut when read: no mark of the model holds more.
const uint32_t textKept = 64;

struct parsed {
    unsigned tpq = 0;
    std::vector<std::vector<midiNote>> tracks; // notes outside channel 10, per track
    std::vector<unsigned> drums;               // notes in channel 10, per track
    std::vector<unsigned long long> ends;      // the end of each track
    std::vector<int> programs;                 // the first program outside channel 10, per track; -1 for none
    std::vector<std::vector<midiText>> lyrics; // lyric events, per track
    std::vector<std::vector<midiText>> texts;  // text events, per track
    std::vector<midiMeta> metas;               // key: a sharps, b 1 for minor; time: a / 2^b
    long firstTempo = -1;                      // microseconds a quarter
};

// Ticks beyond this end the reading of a track: far beyond any tune.
const unsigned long long maxTick = 1ull << 40;

// Reads a variable-length quantity (at most four bytes) at p, which moves
// past it; false when it runs past end or is longer.
bool readVarLen(const unsigned char*& p, const unsigned char* end, uint32_t& v)
{
    v = 0;
    int n = 0;
    do {
        if (p >= end || n == 4)
            return false;
        v = (v << 7) | (*p & 0x7f);
        n++;
    } while (*p++ & 0x80);
    return true;
}

bool parseTrack(const unsigned char* p, const unsigned char* end, parsed& m)
{
    std::vector<midiNote> notes;
    std::vector<midiText> lyrics, texts;
    unsigned drums = 0;
    int program = -1;
    std::map<int, std::vector<size_t>> open; // channel * 128 + key -> notes begun
    unsigned long long tick = 0;
    unsigned char status = 0;
    auto closeNote = [&](int ck, unsigned long long t) {
        auto it = open.find(ck);
        if (it == open.end() || it->second.empty())
            return;
        notes[it->second.front()].off = t;
        it->second.erase(it->second.begin());
    };
    while (p < end) {
        uint32_t delta;
        if (!readVarLen(p, end, delta))
            return false;
        tick += delta;
        if (tick > maxTick)
            break;
        if (p >= end)
            return false;
        unsigned char c = *p;
        if (c & 0x80) {
            p++;
            if (c < 0xf0)
                status = c;
        } else if (!status) {
            return false;
        } else {
            c = status;
        }
        if (c == 0xff) {
            if (p >= end)
                return false;
            unsigned char type = *p++;
            uint32_t len;
            if (!readVarLen(p, end, len) || len > (uint32_t)(end - p))
                return false;
            if (type == 0x2f)
                break;
            if (type == 0x51 && len == 3 && m.firstTempo < 0)
                m.firstTempo = (p[0] << 16) | (p[1] << 8) | p[2];
            if (type == 0x58 && len >= 2)
                m.metas.push_back({tick, 1, p[0], p[1]});
            if (type == 0x59 && len >= 1)
                m.metas.push_back({tick, 0, (signed char)p[0], len >= 2 && p[1] == 1 ? 1 : 0});
            if (type == 0x05 || type == 0x01)
                (type == 0x05 ? lyrics : texts)
                    .push_back({tick, std::string((const char*)p, std::min(len, textKept))});
            p += len;
        } else if (c == 0xf0 || c == 0xf7) {
            uint32_t len;
            if (!readVarLen(p, end, len) || len > (uint32_t)(end - p))
                return false;
            p += len;
        } else if (c >= 0xf0) {
            // System messages have no place in a file; their data bytes, if
            // any, are passed over.
            static const int sysLen[16] = {0, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            p += std::min<long>(sysLen[c & 15], end - p);
        } else {
            int kind = c >> 4, ch = c & 15;
            int len = (kind == 0xc || kind == 0xd) ? 1 : 2;
            if (end - p < len)
                return false;
            int k = p[0] & 0x7f, v = len > 1 ? (p[1] & 0x7f) : 0;
            p += len;
            if (kind == 0xc && ch != 9 && program < 0)
                program = k;
            if (kind == 0x9 && v > 0) {
                if (ch == 9) {
                    drums++;
                } else {
                    closeNote(ch * 128 + k, tick); // the same key again ends the one before
                    open[ch * 128 + k].push_back(notes.size());
                    notes.push_back({tick, ~0ull, k, 0, 0});
                }
            } else if (kind == 0x8 || kind == 0x9) {
                if (ch != 9)
                    closeNote(ch * 128 + k, tick);
            }
        }
    }
    for (auto& n : notes)
        if (n.off == ~0ull)
            n.off = std::max(tick, n.on);
    m.tracks.push_back(std::move(notes));
    m.drums.push_back(drums);
    m.ends.push_back(tick);
    m.programs.push_back(program);
    m.lyrics.push_back(std::move(lyrics));
    m.texts.push_back(std::move(texts));
    return true;
}

// Ticks to units, to the nearest 256th of a whole note.
unsigned long long toUnits(unsigned long long tick, unsigned tpq)
{
    long double u = (long double)tick * (unitsPerWhole / 4) / tpq;
    return (unsigned long long)std::llround(u / 64) * 64;
}

// One step of the melody as it is built, in order: a value (a note, or the
// silence before one) or a key change, a time change or the pickup's end.
// A value has its start and end in units (to the nearest 256th) and in the
// file's ticks; a tuplet's member also its length as it plays, exactly.
struct stepObj {
    enum kindEnum { Snote, Srest, Skey, Stime, Spickup } kind;
    unsigned long long on = 0, off = 0;
    unsigned long long rawOn = 0, rawOff = 0;
    int a = 0, b = 0;                 // note: the key; key: sharps, minor; time: bpm, 2^b
    unsigned tn = 0, tm = 0, tbase = 0;   // a tuplet starts here: tn in the time of tm of tbase
    bool member = false;              // a tuplet's member
    double exact = 0;                 // a member's length as it plays, in units
    bool value() const { return kind == Snote || kind == Srest; }
};

// A lyric syllable or chord symbol of the value at step.
struct markObj {
    std::size_t step;
    bool lyric;
    std::string text;
    unsigned flags;
};

// Whether a tick lies on a 256th of a whole note, or within a tick of one
// (other programs start and end notes a tick late), when a tick is much
// shorter than a 256th.
bool onGrid(unsigned long long tick, unsigned tpq)
{
    unsigned long long r = tick * 64 % tpq, miss = std::min<unsigned long long>(r, tpq - r);
    return miss <= std::min(64u, tpq / 4);
}

// The tuplets the file's timing shows: from a value that starts on the
// 256ths, values whose lengths are each m / n of a value of the model (to
// the tick) and together make n of a plain value, the first of them ending
// where no plain value does (so that plain values before a group stay
// plain).  The shortest group is taken, triplets before the others.  Steps
// other than values end a group.  Groups of 64ths to halves are found.
void findTuplets(std::vector<stepObj>& st, unsigned tpq)
{
    static const unsigned ratios[][2] = {{3, 2}, {5, 4}, {7, 4}};
    // The values a member may be written as (up to two dots), shortest first.
    static const std::vector<unsigned long> writable = [] {
        std::vector<unsigned long> v;
        for (unsigned t = 0; t <= one28th; t++)
            for (unsigned d = 0; d <= 2; d++)
                if (valueUnits(t, d) % 64 == 0)
                    v.push_back(valueUnits(t, d));
        std::sort(v.begin(), v.end());
        return v;
    }();
    const std::size_t maxMembers = 16;
    // Members looked at in all: a file of nothing but odd lengths is read
    // in bounded time, the rest of its values rounded.
    unsigned long budget = 20000000;
    std::vector<unsigned long> written;
    for (std::size_t i = 0; i < st.size() && budget;) {
        if (!st[i].value() || !onGrid(st[i].rawOn, tpq) || onGrid(st[i].rawOff, tpq)) {
            i++;
            continue;
        }
        std::size_t found = 0;
        for (unsigned te = sixty4th; te >= half && !found; te--)
            for (auto& r : ratios) {
                const unsigned long n = r[0], m = r[1];
                const unsigned long whole = n * valueUnits(te, 0);
                // the group starts on the 256th the value is read at
                const long double s0 = (long double)st[i].on * tpq / 4096;
                // a tick, in the written values' units
                const long double tick = 4096.0L * n / ((long double)m * tpq);
                unsigned long cum = 0;
                written.clear();
                for (std::size_t j = i; j < st.size() && st[j].value() && cum < whole && written.size() < maxMembers;
                     j++) {
                    budget = budget ? budget - 1 : 0;
                    // the member's written value: where the written values
                    // end, as they play, within a tick or so of where it ends
                    long double want = ((long double)st[j].rawOff - s0) * tick - cum;
                    auto it = std::lower_bound(writable.begin(), writable.end(), (unsigned long)std::max(0.0L, want));
                    unsigned long u = 0;
                    long double best = 1.5L * tick;
                    for (auto k = it == writable.begin() ? it : it - 1; k != writable.end() && k <= it; ++k) {
                        long double miss = std::fabs((long double)*k - want);
                        if (miss < best && cum + *k <= whole) {
                            best = miss;
                            u = *k;
                        }
                    }
                    if (!u)
                        break;
                    cum += u;
                    written.push_back(u);
                }
                if (cum == whole) {
                    st[i].tn = (unsigned)n;
                    st[i].tm = (unsigned)m;
                    st[i].tbase = te;
                    for (std::size_t k = 0; k < written.size(); k++) {
                        st[i + k].member = true;
                        st[i + k].exact = (double)written[k] * (double)m / (double)n;
                    }
                    found = written.size();
                    break;
                }
            }
        i += found ? found : 1;
    }
}

// A lyric event's text as a syllable: spaces and line ends around it gone,
// a trailing hyphen the hyphen to the next syllable.  False when nothing is
// left.
bool syllableOf(std::string t, std::string& text, unsigned& flags)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!t.empty() && space(t.back()))
        t.pop_back();
    std::size_t from = 0;
    while (from < t.size() && space(t[from]))
        from++;
    t.erase(0, from);
    flags = 0;
    if (t.size() > 1 && t.back() == '-') {
        flags = LFhyphen;
        t.pop_back();
    }
    text = t;
    return !t.empty();
}

} // namespace

int readMidi(std::string& bytes, importResultObj& r)
{
    const unsigned char* p = (const unsigned char*)bytes.data();
    const unsigned char* end = p + bytes.size();
    if (end - p < 14 || std::string((const char*)p, 4) != "MThd")
        return 1;
    uint32_t hlen = (p[4] << 24) | (p[5] << 16) | (p[6] << 8) | p[7];
    if (hlen < 6 || hlen > (uint32_t)(end - p - 8))
        return 1;
    unsigned division = (p[12] << 8) | p[13];
    if (division == 0 || (division & 0x8000))
        return 1; // time code divisions are not read
    parsed m;
    m.tpq = division;
    p += 8 + hlen;
    while (end - p >= 8) {
        uint32_t len = ((uint32_t)p[4] << 24) | (p[5] << 16) | (p[6] << 8) | p[7];
        bool track = std::string((const char*)p, 4) == "MTrk";
        p += 8;
        if (len > (uint32_t)(end - p))
            len = (uint32_t)(end - p); // a track cut short is read as far as it goes
        if (track && !parseTrack(p, p + len, m))
            return 1;
        p += len;
    }
    size_t chosen = m.tracks.size();
    for (size_t i = 0; i < m.tracks.size() && chosen == m.tracks.size(); i++)
        if (!m.tracks[i].empty())
            chosen = i;
    if (chosen == m.tracks.size())
        return 1;
    r.program = m.programs[chosen];
    if (r.program < 0) {
        // a program given in a track of its own (a type 1 file's first)
        for (int p : m.programs)
            if (r.program < 0)
                r.program = p;
    }

    melodyBuildObj b;
    for (size_t i = 0; i < m.tracks.size(); i++) {
        if (i != chosen)
            b.counts.voices += (unsigned)m.tracks[i].size();
        b.counts.drums += m.drums[i];
    }

    // One line: the top note wherever notes overlap.
    std::vector<midiNote> notes = m.tracks[chosen];
    for (auto& n : notes) {
        n.rawOn = n.on;
        n.rawOff = n.off;
        n.on = toUnits(n.on, m.tpq);
        n.off = toUnits(n.off, m.tpq);
    }
    std::stable_sort(notes.begin(), notes.end(), [](const midiNote& a, const midiNote& c) {
        return a.on != c.on ? a.on < c.on : a.key > c.key;
    });
    std::vector<midiNote> line;
    for (auto& n : notes) {
        if (n.off <= n.on) {
            b.counts.lengths++;
            continue;
        }
        if (!line.empty()) {
            midiNote& cur = line.back();
            if (n.on < cur.off) {
                if (n.on == cur.on || n.key < cur.key) {
                    b.counts.chordNotes++;
                    continue;
                }
                cur.off = n.on;
                cur.rawOff = n.rawOn;
                if (cur.off <= cur.on)
                    line.pop_back();
            }
        }
        line.push_back(n);
    }

    // A note let go just before the next one begins is played legato.
    for (size_t i = 0; i + 1 < line.size(); i++)
        if (line[i + 1].on > line[i].off && line[i + 1].on - line[i].off < unitsPerWhole / 32) {
            line[i].off = line[i + 1].on;
            line[i].rawOff = line[i + 1].rawOn;
        }

    // At one moment the key goes before the time, as they are engraved.
    for (auto& x : m.metas) {
        x.rawTick = x.tick;
        x.tick = toUnits(x.tick, m.tpq);
    }
    std::stable_sort(m.metas.begin(), m.metas.end(), [](const midiMeta& a, const midiMeta& c) {
        return a.tick != c.tick ? a.tick < c.tick : a.kind < c.kind;
    });
    auto barUnits = [](const midiMeta& x) { return (unitsPerWhole * (unsigned long long)x.a) >> x.b; };
    auto timeMeant = [](const midiMeta& x) { return x.kind == 1 && x.a > 0 && x.b >= 0 && x.b <= 7; };
    // A pickup: a first bar in a time of its own, shorter than the bar of
    // the time that follows it directly; the melody is in the later time
    // from its head, and the pickup ends with its bar line.
    {
        size_t t0 = m.metas.size(), t1 = m.metas.size();
        for (size_t i = 0; i < m.metas.size(); i++)
            if (timeMeant(m.metas[i])) {
                if (t0 == m.metas.size())
                    t0 = i;
                else if (m.metas[i].tick > m.metas[t0].tick) {
                    t1 = i;
                    break;
                }
            }
        if (t1 < m.metas.size() && m.metas[t0].tick == 0 && m.metas[t1].tick == barUnits(m.metas[t0]) &&
            barUnits(m.metas[t0]) < barUnits(m.metas[t1]) && !line.empty() && line[0].on < m.metas[t1].tick) {
            for (size_t i = 0; i < t1; i++)
                if (timeMeant(m.metas[i]) && m.metas[i].tick == 0) {
                    m.metas[i].a = m.metas[t1].a;
                    m.metas[i].b = m.metas[t1].b;
                }
            m.metas[t1].kind = 2;
        }
    }
    // The head: the key and time at the start, or C major and 4/4.
    int sharps = 0;
    bool minor = false;
    unsigned bpm = 4, nwb = 4;
    size_t mi = 0;
    for (; mi < m.metas.size() && m.metas[mi].tick == 0; mi++) {
        if (m.metas[mi].kind == 0) {
            sharps = std::max(-7, std::min(7, m.metas[mi].a));
            minor = m.metas[mi].b != 0;
        } else if (timeMeant(m.metas[mi])) {
            bpm = (unsigned)m.metas[mi].a;
            nwb = 1u << m.metas[mi].b;
        }
    }
    if (m.firstTempo > 0) {
        double t = 60e6 / (double)m.firstTempo * nwb / 4;
        if (t >= 0.5 && t < 9999.5)
            r.tempo = (unsigned)std::lround(t);
    }

    // The steps: the values one after another, the silences between the
    // notes as rests, the changes where they stand.
    std::vector<stepObj> st;
    {
        unsigned long long now = 0, rawNow = 0;
        auto value = [&](stepObj::kindEnum kind, unsigned long long to, unsigned long long rawFrom,
                         unsigned long long rawTo, int key) {
            stepObj v{kind};
            v.on = now;
            v.off = to;
            v.rawOn = rawFrom;
            v.rawOff = rawTo;
            v.a = key;
            st.push_back(v);
            now = to;
            rawNow = rawTo;
        };
        for (auto& n : line) {
            for (; mi < m.metas.size() && m.metas[mi].tick <= n.on; mi++) {
                const midiMeta& x = m.metas[mi];
                if (x.tick > now)
                    value(stepObj::Srest, x.tick, rawNow, x.rawTick, -1);
                stepObj c{x.kind == 0 ? stepObj::Skey : x.kind == 1 ? stepObj::Stime : stepObj::Spickup};
                c.a = x.a;
                c.b = x.b;
                if (c.kind != stepObj::Stime || timeMeant(x))
                    st.push_back(c);
            }
            if (n.on > now)
                value(stepObj::Srest, n.on, rawNow, n.rawOn, -1);
            value(stepObj::Snote, n.off, n.rawOn, n.rawOff, n.key);
        }
        // Silence at the end of the track is a rest, unless it is as short
        // as a note let go early.
        unsigned long long rawEnd = std::min(m.ends[chosen], maxTick);
        unsigned long long trackEnd = toUnits(rawEnd, m.tpq);
        if (trackEnd > now && trackEnd - now >= unitsPerWhole / 32)
            value(stepObj::Srest, trackEnd, rawNow, std::max(rawEnd, rawNow), -1);
        // Each value lasts, in ticks too, until the next one begins.
        size_t prev = st.size();
        for (size_t i = 0; i < st.size(); i++)
            if (st[i].value()) {
                if (prev < st.size() && st[prev].off == st[i].on)
                    st[prev].rawOff = st[i].rawOn;
                prev = i;
            }
    }
    findTuplets(st, m.tpq);

    // Lyric events on the values they fall in, and text events that are
    // chord symbols (as the MIDI export writes them), in the melody's track.
    std::vector<markObj> marks;
    {
        std::vector<size_t> values;
        for (size_t i = 0; i < st.size(); i++)
            if (st[i].value())
                values.push_back(i);
        auto valueAt = [&](unsigned long long tick) -> size_t {
            auto it = std::upper_bound(values.begin(), values.end(), tick,
                                       [&](unsigned long long t, size_t i) { return t < st[i].rawOn; });
            if (it == values.begin())
                return values.empty() ? st.size() : values.front();
            size_t v = *(it - 1);
            return tick < st[v].rawOff || st[v].rawOff == st[v].rawOn ? v : st.size();
        };
        for (const midiText& t : m.texts[chosen]) {
            chordReadObj c;
            if (parseChord(t.text.c_str(), c) == 1) {
                size_t v = valueAt(t.tick);
                if (v < st.size())
                    marks.push_back({v, false, t.text, 0});
            }
        }
        for (const midiText& t : m.lyrics[chosen]) {
            std::string text;
            unsigned flags;
            size_t v = valueAt(t.tick);
            if (!syllableOf(t.text, text, flags))
                continue;
            if (v < st.size())
                marks.push_back({v, true, text, flags});
            else
                b.counts.syllables++;
        }
        // chord symbols before syllables, each in the order of the file
        std::stable_sort(marks.begin(), marks.end(),
                         [](const markObj& x, const markObj& y) { return x.step < y.step; });
    }

    b.key(sharps, minor);
    b.time(bpm, nwb);
    size_t mk = 0;
    for (size_t i = 0; i < st.size(); i++) {
        const stepObj& x = st[i];
        switch (x.kind) {
        case stepObj::Skey:
            b.key(std::max(-7, std::min(7, x.a)), x.b != 0);
            break;
        case stepObj::Stime:
            b.time((unsigned)x.a, 1u << x.b);
            break;
        case stepObj::Spickup:
            b.bar(0);
            break;
        case stepObj::Snote:
        case stepObj::Srest: {
            if (x.tn)
                b.tuplet(x.tn, x.tm, (int)x.tbase);
            for (; mk < marks.size() && marks[mk].step == i; mk++) {
                if (marks[mk].lyric)
                    b.lyric(marks[mk].text, marks[mk].flags);
                else
                    b.chord(marks[mk].text);
            }
            double len = x.member ? x.exact : (double)(x.off - x.on);
            if (x.kind == stepObj::Srest) {
                b.rest(len);
            } else {
                pitchEnum l;
                unsigned oct;
                accEnum a;
                spellKey(x.a, b.sharps(), l, oct, a);
                b.note(len, l, oct, a, false, false);
            }
            if (x.member && (i + 1 >= st.size() || !st[i + 1].member || st[i + 1].tn))
                b.tupletEnd();
            break;
        }
        }
    }
    r.first = b.finish();
    r.counts = b.counts;
    return r.first ? 0 : 1;
}
