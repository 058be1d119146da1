// SPDX-License-Identifier: GPL-3.0-or-later
// Standard MIDI Files: written as type 1 with a tempo track and one melody
// track, the music as it is played (repeats taken, endings on their passes),
// at 4096 ticks a quarter (every value the model holds, up to seven dots on
// a 128th, is a whole number of ticks), or 20160 when the melody has a
// tuplet (every value of a tuplet of up to nine in the time of up to nine is
// then whole); read from the first track that has notes outside channel 10.
//
// What the model holds beyond notes goes into the events of the format:
// lyric syllables are lyric events on their notes (a syllable with a hyphen
// to the next ends in "-"), chord symbols text events at their values in
// the melody track, a minor key the key signature's minor flag, and a
// pickup a time signature of its own length for the first bar, the bars'
// time signature from the first downbeat after it.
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
    bool tempoDone = false;
    bool sounding = false;
    int key = 0;
    unsigned clamped = 0;
    for (std::size_t i = 0; i < ev.size(); i++) {
        const readEventObj& e = ev[i];
        switch (e.kind) {
        case RKkey: {
            std::string b;
            b.push_back((char)(signed char)e.sharps);
            b.push_back(e.minor ? 1 : 0);
            tempoTrack.meta(now, 0x59, b);
            break;
        }
        case RKtime: {
            unsigned p = nearestPowerOfTwo(e.nwb);
            unsigned bpm = e.bpm ? e.bpm : 1;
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
            if (e.lyric)
                melody.meta(now, 0x05, std::string(e.lyric->text) + (e.lyric->flags & LFhyphen ? "-" : ""));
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

struct midiNote {
    unsigned long long on, off;
    int key;
};

struct midiMeta {
    unsigned long long tick;
    int kind; // 0 key, 1 time
    int a, b;
};

struct parsed {
    unsigned tpq = 0;
    std::vector<std::vector<midiNote>> tracks; // notes outside channel 10, per track
    std::vector<unsigned> drums;               // notes in channel 10, per track
    std::vector<unsigned long long> ends;      // the end of each track
    std::vector<int> programs;                 // the first program outside channel 10, per track; -1 for none
    std::vector<midiMeta> metas;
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
                m.metas.push_back({tick, 0, (signed char)p[0], 0});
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
                    notes.push_back({tick, ~0ull, k});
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
    return true;
}

// Ticks to units, to the nearest 256th of a whole note.
unsigned long long toUnits(unsigned long long tick, unsigned tpq)
{
    long double u = (long double)tick * (unitsPerWhole / 4) / tpq;
    return (unsigned long long)std::llround(u / 64) * 64;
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
                if (cur.off <= cur.on)
                    line.pop_back();
            }
        }
        line.push_back(n);
    }

    // A note let go just before the next one begins is played legato.
    for (size_t i = 0; i + 1 < line.size(); i++)
        if (line[i + 1].on > line[i].off && line[i + 1].on - line[i].off < unitsPerWhole / 32)
            line[i].off = line[i + 1].on;

    // At one moment the key goes before the time, as they are engraved.
    for (auto& x : m.metas)
        x.tick = toUnits(x.tick, m.tpq);
    std::stable_sort(m.metas.begin(), m.metas.end(), [](const midiMeta& a, const midiMeta& c) {
        return a.tick != c.tick ? a.tick < c.tick : a.kind < c.kind;
    });
    // The head: the key and time at the start, or C major and 4/4.
    int sharps = 0;
    unsigned bpm = 4, nwb = 4;
    size_t mi = 0;
    bool keyAt0 = false, timeAt0 = false;
    for (; mi < m.metas.size() && m.metas[mi].tick == 0; mi++) {
        if (m.metas[mi].kind == 0) {
            sharps = std::max(-7, std::min(7, m.metas[mi].a));
            keyAt0 = true;
        } else if (m.metas[mi].a > 0 && m.metas[mi].b >= 0 && m.metas[mi].b <= 7) {
            bpm = (unsigned)m.metas[mi].a;
            nwb = 1u << m.metas[mi].b;
            timeAt0 = true;
        }
    }
    (void)keyAt0;
    (void)timeAt0;
    b.key(sharps);
    b.time(bpm, nwb);
    if (m.firstTempo > 0) {
        double t = 60e6 / (double)m.firstTempo * nwb / 4;
        if (t >= 0.5 && t < 9999.5)
            r.tempo = (unsigned)std::lround(t);
    }

    unsigned long long now = 0;
    for (auto& n : line) {
        for (; mi < m.metas.size() && m.metas[mi].tick <= n.on; mi++) {
            const midiMeta& x = m.metas[mi];
            if (x.tick > now) {
                b.rest((double)(x.tick - now));
                now = x.tick;
            }
            if (x.kind == 0) {
                sharps = std::max(-7, std::min(7, x.a));
                b.key(sharps);
            } else if (x.a > 0 && x.b >= 0 && x.b <= 7) {
                b.time((unsigned)x.a, 1u << x.b);
            }
        }
        if (n.on > now)
            b.rest((double)(n.on - now));
        pitchEnum l;
        unsigned oct;
        accEnum a;
        spellKey(n.key, sharps, l, oct, a);
        b.note((double)(n.off - n.on), l, oct, a, false, false);
        now = n.off;
    }
    // Silence at the end of the track is a rest, unless it is as short as a
    // note let go early.
    unsigned long long trackEnd = toUnits(std::min(m.ends[chosen], maxTick), m.tpq);
    if (trackEnd > now && trackEnd - now >= unitsPerWhole / 32)
        b.rest((double)(trackEnd - now));
    r.first = b.finish();
    r.counts = b.counts;
    return r.first ? 0 : 1;
}
