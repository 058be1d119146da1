// SPDX-License-Identifier: GPL-3.0-or-later
// Playback through the speaker or the sampled instrument: the staff's loop
// reads the melody from its
// first item, in C major and 4/4 until the melody says otherwise, and plays
// every value with the pitch, length and ties the reading gives, in the
// order the music is played (repeats taken again, endings on their passes),
// until the end or a key press.
#define VERIFY_MODULE "PLAYBACK"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/devices.h"
#include "platform/verify.h"
#include "playback/instruments.h"
#include "playback/playback.h"
#include "playback/sound_file.h"
#include "score/items.h"
#include "score/melody_reader.h"
#include "staff/staff_view.h"

namespace {

using clk = std::chrono::steady_clock;

// The running tune's timetable: when it started and how long its values
// have lasted so far.  A wait, a key check or a drawing may overrun by a
// fraction of a millisecond; whatever the tune is behind its timetable is
// taken off the rest of the current value, and its last moments are waited
// on the clock itself, so that every value ends on its mark and a long tune
// does not drift.  (Nothing is ever added: a clock that runs ahead, as a
// simulated one does, changes nothing.)
struct timetable {
    bool on = false;
    bool started = false;     // the first value has begun
    clk::time_point start;    // when it began
    unsigned long long due = 0; // ms of values begun so far
} tt;

using us = std::chrono::microseconds;

// The moment the values begun so far end.
clk::time_point mark() { return tt.start + std::chrono::milliseconds(tt.due); }

// Microseconds the tune is behind its timetable, for a wait of toCome ms
// that should end on the mark.
long long behind(unsigned long toCome)
{
    if (!tt.on)
        return 0;
    long long late = std::chrono::duration_cast<us>(clk::now() - (mark() - std::chrono::milliseconds(toCome))).count();
    return late > 0 ? late : 0;
}

// Waits n ms in steps of at most 250 ms, looking at the keyboard after each
// full step; the whole length is waited, so the tempo is exact.  Returns 1
// when a key press cut the wait short (the key is left waiting).
int waitLength(unsigned long n)
{
    // The tune's time runs from its first value: the key and time changes
    // before it, and the first looks at the keyboard, which may take the
    // window backend a few milliseconds, put no later tone off its place.
    if (tt.on && !tt.started) {
        tt.started = true;
        tt.start = clk::now();
    }
    tt.due += n;
    while (n > 250) {
        delay(250);
        if (kbhit())
            return 1;
        n -= 250;
    }
    long long late = behind(n);
    long long w = (long long)n * 1000 - late; // what is left of the value, in us
    if (w <= 0)
        return 0;
    const long long fine = 6000; // waited on the clock
    unsigned long coarse = w > fine ? (unsigned long)((w - fine) / 1000) : 0;
    delay((unsigned)coarse);
    if (tt.on) {
        auto left = mark() - clk::now();
        if (left <= us(fine + 1000)) {
            while (clk::now() < mark())
                ;
            return 0;
        }
    }
    // A clock that does not follow the waits: the rest is waited whole.
    delay((unsigned)(n - coarse));
    return 0;
}

// Whether a key press is waiting.  The window backend lets a program that
// does nothing but poll the keyboard sleep until something happens; the
// playing loop is busy between its items, and says so with a zero wait
// first, so that a bar line or a key change costs no time.
int keyWaiting()
{
    delay(0);
    return kbhit();
}

bool sounding = false;  // a tone goes on into the next value
bool cutShort = false;  // the last wait ended on a key press

// The sampled instrument's part: the melody's notes handed to the sound
// device as one timetable when the first value begins, so that every note
// starts and ends on its sample whatever the loop is doing; the loop then
// only follows it with the item indicator and the keyboard.
struct instrumentPlay {
    bool on = false;        // the instrument plays this time (else the speaker)
    bool started = false;   // its timetable has been handed over
    int program = 0;
    std::vector<plat::NoteMark> notes;
} ip;

} // namespace

void (*playingItem)(unsigned char windowIndex) = nullptr;
void (*valueBegins)(const readEventObj& e) = nullptr;

namespace {

// Plays one value of the reading with its pitch and length: a rest silences
// the speaker; a note (one that has no letter, read as a rest, sounds as
// silence) sounds the reading's pitch, and a tied run keeps its tone
// sounding from the first value to the last.
void playValue(const readEventObj& e, unsigned ms)
{
    if (ip.on) {
        if (!ip.started) {
            ip.started = true;
            if (instrument_play(ip.program, ip.notes) != 0) {
                ip.on = false;   // the device cannot: the speaker plays
                playValue(e, ms);
                return;
            }
        }
        cutShort = waitLength(ms);
        return;
    }
    if (e.item->type() == Trest) {
        if (sounding)
            nosound();
        sounding = false;
        cutShort = waitLength(ms);
        return;
    }
    if (!sounding || !e.tiedFrom) {
        if (e.hz)
            sound(e.hz);
        else
            nosound();
    }
    cutShort = waitLength(ms);
    sounding = e.tieNext && !cutShort;
    if (!sounding)
        nosound();
}

// The window index of the item at chain position n, when it is drawn in a
// window that starts at chain position from; WI_NOT_DRAWN when it is not.
unsigned char shownAt(unsigned n, unsigned from, unsigned shown)
{
    return n >= from && n - from < shown ? (unsigned char)(n - from) : (unsigned char)WI_NOT_DRAWN;
}

// Where each value's bar starts as written (its bar line, or the head), with
// the key and time in force there: after a jump of the played order (back to
// a repeat's start, over an ending) a scrolling staff is drawn again from
// the bar of the value that sounds.
struct barStartObj {
    musicItem* item;
    unsigned index;
    int sharps;
    unsigned bpm, nwb;
    bool minor;
};

struct writtenBarsObj {
    std::vector<barStartObj> bars;
    std::vector<std::pair<unsigned, unsigned>> values;   // chain position, bar (in written order)

    explicit writtenBarsObj(musicItem* first)
    {
        bars.push_back({first, 0, 0, 4, 4, false});
        melodyReadObj rd(first);
        readEventObj e;
        bool minor = false;
        while (rd.next(e)) {
            if (e.kind == RKkey)
                minor = e.minor;
            if (e.kind == RKbar)
                bars.push_back({e.item, e.index, e.sharps, e.bpm, e.nwb, minor});
            else if (e.kind == RKnote || e.kind == RKrest)
                values.push_back({e.index, (unsigned)bars.size() - 1});
        }
    }
    const barStartObj& of(unsigned index) const
    {
        auto v = std::lower_bound(values.begin(), values.end(), std::make_pair(index, 0u));
        return v != values.end() && v->first == index ? bars[v->second] : bars[0];
    }
};

} // namespace

void staffObj::play()
{
    // Playback is under way until the staff is back as it was.
    busy_begin();
    musicItem* saveCur = cur;
    unsigned saveNote = curNote;
    char saveKey = (char)stKey.sharps;
    unsigned saveMinor = stKey.minor;
    unsigned saveBpm = stTime.bpm, saveNwb = stTime.nwb;

    // The melody is read from its head: whatever the window shows, it starts
    // in C major and 4/4.
    std::vector<readEventObj> played;
    playedOrder(first, played);

    unsigned winFrom = saveNote; // chain position of the drawn window's start
    unsigned char ind = WI_NOT_DRAWN;
    tt.on = true;
    tt.started = false;
    tt.due = 0;
    sounding = false;
    cutShort = false;   // a key that ended the last playback ends none of this one
    ip.on = false;
    ip.started = false;
    ip.notes.clear();
    if (chosenInstrument > 0 && chosenInstrument < instrumentCount &&
        instrument_open(plat::soundFontPath(), instruments[chosenInstrument].program) == 0) {
        std::vector<toneObj> tones;
        melodyTones(first, tempo, tones);
        ip.notes = noteTimetable(tones);
        ip.program = instruments[chosenInstrument].program;
        ip.on = true;
    }
    bool stopped = false;
    std::unique_ptr<writtenBarsObj> written;
    if (scroll)
        written = std::make_unique<writtenBarsObj>(first);
    bool minor = false;     // the mode of the key in force, which a redraw offers with it
    for (const readEventObj& e : played) {
        if (e.kind == RKkey)
            minor = e.minor;
        cur = e.item;
        curNote = e.index;
        if (e.kind == RKnote || e.kind == RKrest) {
            unsigned char w = shownAt(e.index, winFrom, notesShown);
            if (w == WI_NOT_DRAWN && scroll) {
                // The music jumped: the staff is drawn again from the bar
                // of the value, unless it is drawn from there already (a
                // bar too long for the window).
                const barStartObj& b = written->of(e.index);
                if (b.index != winFrom) {
                    stKey.set((char)b.sharps);
                    stKey.minor = b.minor;
                    stTime.set(b.bpm, b.nwb);
                    cur = b.item;
                    curNote = b.index;
                    show(0);
                    showMelody(1);
                    winFrom = b.index;
                    ind = WI_NOT_DRAWN;
                    if (scBar)
                        upDateBar();
                    cur = e.item;
                    curNote = e.index;
                    w = shownAt(e.index, winFrom, notesShown);
                }
            }
            if (playingItem && w != ind)
                playingItem(ind = w);
            cutShort = false;
            if (valueBegins)
                valueBegins(e);
            playValue(e, (unsigned)eventMs(e, tempo));
        } else if (e.kind == RKbar) {
            // The staff is redrawn before the scroll bar, whose thumb is
            // sized by the items the redraw has just shown.
            if (scroll) {
                // The bar being played is drawn from the left end of the
                // staff, under the key and time in force there.
                stKey.set((char)e.sharps);
                stKey.minor = minor;
                stTime.set(e.bpm, e.nwb);
                show(0);
                showMelody(1);
                winFrom = e.index;
                ind = WI_NOT_DRAWN;
            }
            if (scBar)
                upDateBar();
        }
        if (cutShort || keyWaiting()) {
            // The key press ends playback and is used up; an extended key
            // leaves its second byte behind, which goes too.
            if (getch() == 0 && kbhit())
                getch();
            stopped = true;
            break;
        }
    }
    if (sounding)
        nosound();
    sounding = false;
    // A key press releases the instrument's note at once; at the end its
    // last note has been released on its mark and rings out.
    if (ip.started && ip.on && stopped)
        instrument_stop();
    ip.on = false;
    if (playingItem && ind != WI_NOT_DRAWN)
        playingItem(WI_NOT_DRAWN);

    tt.on = false;
    cur = saveCur;
    curNote = saveNote;
    stKey.set(saveKey);
    stKey.minor = saveMinor;
    stTime.set(saveBpm, saveNwb);
    if (scroll) {
        show(0);
        showMelody(0);
        // The redraw took the highlight of a selected range away; the range
        // is still selected, so it is shown again (dropping it later inverts
        // it once more).
        invertRange();
    }
    if (scBar)
        upDateBar();
    busy_end();
}
