#include "playback/sound_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include <sndfile.h>

#include "platform/synth.h"
#include "tunefile/safe_save.h"

namespace {

// libsndfile writes into memory, so that the file itself goes through the
// safe save whole.
struct memFile {
    std::vector<unsigned char> bytes;
    sf_count_t pos = 0;
};

sf_count_t memLength(void* user) { return sf_count_t(static_cast<memFile*>(user)->bytes.size()); }

sf_count_t memSeek(sf_count_t offset, int whence, void* user)
{
    memFile* m = static_cast<memFile*>(user);
    sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->pos + offset : sf_count_t(m->bytes.size()) + offset;
    if (to < 0)
        return -1;
    m->pos = to;
    return to;
}

sf_count_t memRead(void* ptr, sf_count_t count, void* user)
{
    memFile* m = static_cast<memFile*>(user);
    sf_count_t size = sf_count_t(m->bytes.size());
    sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - m->pos));
    if (n > 0)
        std::memcpy(ptr, m->bytes.data() + m->pos, std::size_t(n));
    m->pos += n;
    return n;
}

sf_count_t memWrite(const void* ptr, sf_count_t count, void* user)
{
    memFile* m = static_cast<memFile*>(user);
    const unsigned char* p = static_cast<const unsigned char*>(ptr);
    std::size_t at = std::size_t(m->pos), n = std::size_t(count);
    if (at == m->bytes.size()) {
        m->bytes.insert(m->bytes.end(), p, p + n);
    } else {
        if (at + n > m->bytes.size())
            m->bytes.resize(at + n);
        std::memcpy(m->bytes.data() + at, p, n);
    }
    m->pos += count;
    return count;
}

sf_count_t memTell(void* user) { return static_cast<memFile*>(user)->pos; }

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

int saveSamples(const char* fn, soundFormatEnum format, toneStreamObj& samples)
{
    if (format == SOUND_NONE)
        return 1;
    SF_INFO info{};
    info.samplerate = soundRate;
    info.channels = 1;
    info.format = (format == SOUND_FLAC ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    SF_VIRTUAL_IO io = {memLength, memSeek, memRead, memWrite, memTell};
    memFile mem;
    mem.bytes.reserve(std::size_t(samples.left()) * 2 + 4096);
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &mem);
    if (!sf)
        return 1;
    bool ok = true;
    // 16-bit samples made here, so that both formats hold the same ones
    std::vector<float> chunk(1 << 14);
    std::vector<short> pcm(chunk.size());
    while (ok && samples.left() > 0) {
        sf_count_t n = samples.next(chunk.data(), long(chunk.size()));
        for (sf_count_t i = 0; i < n; i++) {
            // rounded to the nearest step, halves away from zero (no library call: this loop runs once a sample)
            float v = std::clamp(chunk[std::size_t(i)], -1.0f, 1.0f) * 32767.0f;
            pcm[std::size_t(i)] = short(v + (v < 0 ? -0.5f : 0.5f));
        }
        ok = sf_write_short(sf, pcm.data(), n) == n;
    }
    if (sf_close(sf) != 0)
        ok = false;
    if (!ok)
        return 1;
    return saveFileBytes(fn, mem.bytes.data(), mem.bytes.size()) == 0 ? 0 : 1;
}

int saveMelodySound(const char* fn, musicItem* first, unsigned tempo)
{
    soundFormatEnum format = soundFormatOf(fn);
    if (format == SOUND_NONE || tempo == 0)
        return 1;
    std::vector<toneObj> tones;
    melodyTones(first, tempo, tones);
    toneStreamObj samples(tones, soundRate);
    return saveSamples(fn, format, samples);
}
