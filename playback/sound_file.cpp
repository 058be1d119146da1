// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/sound_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <sndfile.h>

#include "platform/synth.h"
#include "playback/instruments.h"
#include "tunefile/safe_save.h"

namespace {

// libsndfile writes straight into the safe save's new file, block by block;
// a failed write is remembered, so that the save is abandoned.
struct fileOut {
    safeSaveObj* save;
    bool failed = false;
};

int fdOf(void* user) { return static_cast<fileOut*>(user)->save->fd(); }

sf_count_t outLength(void* user)
{
    struct stat st;
    return ::fstat(fdOf(user), &st) == 0 ? sf_count_t(st.st_size) : -1;
}

sf_count_t outSeek(sf_count_t offset, int whence, void* user)
{
    off_t to = ::lseek(fdOf(user), off_t(offset), whence);
    if (to < 0)
        static_cast<fileOut*>(user)->failed = true;
    return sf_count_t(to);
}

sf_count_t outRead(void* ptr, sf_count_t count, void* user)
{
    ssize_t n;
    do
        n = ::read(fdOf(user), ptr, std::size_t(count));
    while (n < 0 && errno == EINTR);
    return n < 0 ? 0 : sf_count_t(n);
}

sf_count_t outWrite(const void* ptr, sf_count_t count, void* user)
{
    fileOut* o = static_cast<fileOut*>(user);
    if (o->failed || o->save->write(ptr, std::size_t(count)) != 0) {
        o->failed = true;
        return 0;
    }
    return count;
}

sf_count_t outTell(void* user) { return sf_count_t(::lseek(fdOf(user), 0, SEEK_CUR)); }

// The most a plain WAV file holds: its sizes are 32-bit.
constexpr long long wavLimit = 0xFFFFFFFFLL - 4096;

} // namespace

soundFormatEnum soundFormatOf(const char* name)
{
    std::size_t n = name ? std::strlen(name) : 0;
    if (n > 4 && !strcasecmp(name + n - 4, ".wav"))
        return SOUND_WAV;
    if (n > 5 && !strcasecmp(name + n - 5, ".flac"))
        return SOUND_FLAC;
    return SOUND_NONE;
}

toneStreamObj::toneStreamObj(const std::vector<toneObj>& tones, int rate) : voice_(rate)
{
    if (tones.empty())
        return;
    auto sample = [rate](unsigned long ms) { return long((unsigned long long)ms * unsigned(rate) / 1000); };
    total_ = sample(tones.back().startMs + tones.back().ms);
    const int fade = voice_.fadeSamples();
    int level = 0;   // the wave's fade level at the last action, as the voice will have it
    long levelAt = 0;
    bool on = false;
    for (std::size_t i = 0; i < tones.size(); i++) {
        const toneObj& t = tones[i];
        const long s = sample(t.startMs), e = sample(t.startMs + t.ms);
        if (t.hz == 0 || e <= s)
            continue;
        int l0 = on ? std::min<long>(fade, level + (s - levelAt)) : std::max<long>(0, level - (s - levelAt));
        actions_.push_back({s, t.hz});
        bool goesOn = i + 1 < tones.size() && tones[i + 1].hz != 0 && tones[i + 1].ms > 0 &&
                      sample(tones[i + 1].startMs) == e;
        long end = e;
        if (goesOn && tones[i + 1].hz == t.hz) {
            // The same pitch again: a note of its own.  This one fades out
            // a little early (never in its first half) and the next starts
            // from silence.
            goesOn = false;
            end = std::max(s + (e - s) / 2, e - long(std::lround(plat::repeatSilence * rate)));
        }
        if (goesOn) {
            level = l0;
            levelAt = s;
            on = true;
            continue;
        }
        // Fade out so that the silence after the tone is silent: late
        // enough for the tone to reach its full level if it can.
        // (a tone shorter than the fade, or still rising, starts back at
        // the middle of what is left)
        long off = end - fade, rising = (end + s - l0) / 2;
        if (l0 + (rising - s) <= fade && rising > off)
            off = rising;
        off = std::max(off, s);
        actions_.push_back({off, 0});
        level = int(std::min<long>(fade, l0 + (off - s)));
        levelAt = off;
        on = false;
    }
}

long toneStreamObj::next(float* out, long n)
{
    n = std::min(n, left());
    long made = 0;
    while (made < n) {
        while (done_ < actions_.size() && actions_[done_].at <= pos_)
            voice_.set(actions_[done_++].hz);
        long until = done_ < actions_.size() ? std::min(actions_[done_].at, pos_ + (n - made)) : pos_ + (n - made);
        voice_.render(out + made, int(until - pos_), soundVolume);
        made += until - pos_;
        pos_ = until;
    }
    return made;
}

void renderTones(const std::vector<toneObj>& tones, int rate, std::vector<float>& out)
{
    toneStreamObj stream(tones, rate);
    out.assign(std::size_t(stream.total()), 0.0f);
    stream.next(out.data(), stream.total());
}

int saveSamples(const char* fn, soundFormatEnum format, sampleStreamObj& samples)
{
    if (format == SOUND_NONE)
        return 1;
    SF_INFO info{};
    info.samplerate = soundRate;
    info.channels = 1;
    const long long bytes = (long long)samples.left() * 2;
    // A WAV file too long for its 32-bit sizes is written as RF64, the
    // same samples with 64-bit sizes.
    int container = format == SOUND_FLAC ? SF_FORMAT_FLAC : bytes > wavLimit ? SF_FORMAT_RF64 : SF_FORMAT_WAV;
    info.format = container | SF_FORMAT_PCM_16;
    safeSaveObj save;
    if (save.begin(fn) != 0)
        return 1;
    // A disk too small for a WAV file (whose size is known) fails now, not
    // after hours of writing.
    struct statvfs fs;
    if (format == SOUND_WAV && ::fstatvfs(save.fd(), &fs) == 0 && (long long)(fs.f_bavail * fs.f_frsize) < bytes)
        return 1;
    fileOut out{&save};
    SF_VIRTUAL_IO io = {outLength, outSeek, outRead, outWrite, outTell};
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &out);
    if (!sf)
        return 1;
    bool ok = true;
    // 16-bit samples made here, so that both formats hold the same ones
    static constexpr long block = 1 << 14;
    float chunk[block];
    short pcm[block];
    while (ok && samples.left() > 0) {
        sf_count_t n = samples.next(chunk, std::min(block, samples.left()));
        if (n == 0)
            break;
        for (sf_count_t i = 0; i < n; i++) {
            // rounded to the nearest step, halves away from zero (no library call: this loop runs once a sample)
            float v = std::clamp(chunk[i], -1.0f, 1.0f) * 32767.0f;
            pcm[i] = short(v + (v < 0 ? -0.5f : 0.5f));
        }
        ok = sf_write_short(sf, pcm, n) == n && !out.failed;
    }
    if (sf_close(sf) != 0 || out.failed)
        ok = false;
    if (!ok)
        return 1;
    return save.commit() == 0 ? 0 : 1;
}

std::vector<plat::NoteMark> noteTimetable(const std::vector<toneObj>& tones)
{
    std::vector<plat::NoteMark> ev;
    for (const toneObj& t : tones) {
        if (t.hz == 0 || t.ms == 0)
            continue;
        ev.push_back({t.startMs, t.key, true});
        ev.push_back({(unsigned long long)t.startMs + t.ms, t.key, false});
    }
    // An end and the next start on the same sample: the end goes first
    // (they are already in that order).
    return ev;
}

instrumentStreamObj::instrumentStreamObj(const std::vector<toneObj>& tones, int program, const char* soundFont)
{
    if (synth_.open(soundFont, soundRate) != 0)
        return;
    synth_.setProgram(program);
    if (!tones.empty())
        total_ = long((unsigned long long)(tones.back().startMs + tones.back().ms) * soundRate / 1000);
    tail_ = long(releaseLimit * soundRate);
    synth_.play(plat::atRate(noteTimetable(tones), soundRate));
}

long instrumentStreamObj::next(float* out, long n)
{
    n = std::min(n, left());
    long made = 0;
    while (made < n && !ended_) {
        // the melody, then blocks of its release until the voice is done
        // and the reverb has died away below the file's last step
        long len = pos_ < total_ ? std::min(n - made, total_ - pos_) : std::min<long>(n - made, plat::InstrumentSynth::block);
        synth_.render(out + made, int(len));
        if (pos_ >= total_ && !synth_.busy()) {
            float peak = 0;
            for (long i = 0; i < len; i++)
                peak = std::max(peak, std::fabs(out[made + i]));
            if (peak < 0.5f / 32768) {
                ended_ = true;
                break;
            }
        }
        made += len;
        pos_ += len;
    }
    if (ended_)
        tail_ = pos_ - total_;
    return made;
}

int saveMelodySound(const char* fn, musicItem* first, unsigned tempo, int instrument)
{
    soundFormatEnum format = soundFormatOf(fn);
    if (format == SOUND_NONE || tempo == 0)
        return 1;
    std::vector<toneObj> tones;
    melodyTones(first, tempo, tones);
    if (instrument > 0 && instrument < instrumentCount) {
        instrumentStreamObj samples(tones, instruments[instrument].program, plat::soundFontPath());
        if (!samples.ready())
            return 1;
        return saveSamples(fn, format, samples);
    }
    toneStreamObj samples(tones, soundRate);
    return saveSamples(fn, format, samples);
}
