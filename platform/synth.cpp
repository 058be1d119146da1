// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/synth.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace plat {

namespace {

const double pi = 3.14159265358979323846;
const double turn = 4294967296.0;   // a full period of the phase

// In-place radix-2 transform with a positive exponent (a sum of the given
// harmonics); n is a power of two.
void inverseFFT(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; i++) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    std::vector<std::complex<double>> roots(n / 2);
    for (std::size_t k = 0; k < n / 2; k++)
        roots[k] = std::polar(1.0, 2 * pi * double(k) / double(n));
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::size_t stride = n / len;
        for (std::size_t i = 0; i < n; i += len) {
            for (std::size_t k = 0; k < len / 2; k++) {
                std::complex<double> w = roots[k * stride];
                std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// The fade's raised cosine, fade + 1 steps from 0 to 1.
const std::vector<float>& fadeCurve(int fade)
{
    static thread_local std::vector<float> curve;
    if (int(curve.size()) != fade + 1) {
        curve.resize(std::size_t(fade) + 1);
        for (int i = 0; i <= fade; i++)
            curve[std::size_t(i)] = float(0.5 - 0.5 * std::cos(pi * i / fade));
    }
    return curve;
}

constexpr int fracBits = 32 - ToneVoice::tableBits;
constexpr std::uint32_t fracMask = (1u << fracBits) - 1;
constexpr float fracScale = 1.0f / float(1u << fracBits);

float valueAt(const std::vector<float>& w, std::uint32_t phase)
{
    std::uint32_t i = phase >> fracBits;
    float f = float(phase & fracMask) * fracScale;
    return w[i] + (w[i + 1] - w[i]) * f;
}

} // namespace

void ToneVoice::setRate(int rate)
{
    if (rate == rate_)
        return;
    rate_ = rate;
    tables_.clear();
    wave_ = nullptr;
    gate_ = false;
    env_ = 0;
    hz_ = 0;
    fade_ = std::max(1, int(std::lround(0.003 * rate)));
    mendLength_ = std::max(1, int(std::lround(0.002 * rate)));
    mendLeft_ = 0;
}

const ToneVoice::waveObj& ToneVoice::table(unsigned hz)
{
    auto it = tables_.find(hz);
    if (it != tables_.end())
        return it->second;
    // One period of the square: the odd harmonics h with amplitude 4/(pi h),
    // as far as topHarmonic and below half the sample rate.
    std::vector<std::complex<double>> full(tableSize), high(tableSize);
    const double top = std::min(topHarmonic, rate_ / 2.0);
    for (unsigned h = 1; h < tableSize / 2 && double(h) * hz < top; h += 2) {
        double amp = 2.0 / (pi * h);
        std::vector<std::complex<double>>& to = double(h) * hz < splitHarmonic ? full : high;
        to[h] = std::complex<double>(0, -amp);
        to[tableSize - h] = std::complex<double>(0, amp);
    }
    inverseFFT(full);
    inverseFFT(high);
    waveObj& w = tables_[hz];
    w.full.resize(tableSize + 1);
    w.high.resize(tableSize + 1);
    for (int i = 0; i < tableSize; i++) {
        w.high[std::size_t(i)] = float(high[std::size_t(i)].real());
        w.full[std::size_t(i)] = float(full[std::size_t(i)].real()) + w.high[std::size_t(i)];
    }
    w.full[tableSize] = w.full[0];   // for the interpolation past the last entry
    w.high[tableSize] = w.high[0];
    return w;
}

float ToneVoice::easing() const
{
    // a raised cosine from 1 down to 0
    return mendLeft_ > 0 ? float(0.5 - 0.5 * std::cos(pi * mendLeft_ / mendLength_)) : 0.0f;
}

void ToneVoice::set(unsigned hz)
{
    if (hz == 0 || hz * 2.0 >= rate_) {
        gate_ = false;
        return;
    }
    if (hz != hz_ || !wave_) {
        double phase = 0;
        float before = 0;
        const std::vector<float>* oldHigh = nullptr;
        std::uint32_t oldPhase = phase_, oldStep = step_;
        if (env_ > 0 && wave_ && hz_) {
            // Keep the wave where it stands: the same time from the nearest
            // edge (the edges are the same shape at every pitch), at most a
            // quarter period, on the same side of it.
            double now = phase_ / turn;
            double edge = now < 0.5 ? 0.0 : 0.5;
            double since = (now - edge) / hz_, until = (edge + 0.5 - now) / hz_;
            if (since <= until)
                phase = edge + std::min(since * hz, 0.25);
            else
                phase = edge + 0.5 - std::min(until * hz, 0.25);
            if (phase >= 1.0)
                phase -= 1.0;
            before = value();
            oldHigh = &wave_->high;
        }
        wave_ = &table(hz);
        hz_ = hz;
        phase_ = std::uint32_t(std::llround(phase * turn) & 0xFFFFFFFFll);
        step_ = std::uint32_t(std::llround(double(hz) / rate_ * turn));
        if (oldHigh) {
            // the new wave below the split, the old one's high harmonics, and
            // the difference to what was sounding
            fromHigh_ = oldHigh;
            fromPhase_ = oldPhase;
            fromStep_ = oldStep;
            mendLeft_ = mendLength_;
            mend_ = before - (valueAt(wave_->full, phase_) - valueAt(wave_->high, phase_) + valueAt(*fromHigh_, fromPhase_));
        } else {
            mendLeft_ = 0;
        }
    }
    gate_ = true;
}

float ToneVoice::value() const
{
    float v = valueAt(wave_->full, phase_);
    if (mendLeft_ > 0) {
        float g = easing();
        v += g * (valueAt(*fromHigh_, fromPhase_) - valueAt(wave_->high, phase_) + mend_);
    }
    return v;
}

void ToneVoice::render(float* out, int n, double volume)
{
    const std::vector<float>& curve = fadeCurve(fade_);
    const float v = float(volume);
    int k = 0;
    while (k < n) {
        if (!wave_ || (env_ == 0 && !gate_)) {
            std::fill(out + k, out + n, 0.0f);
            mendLeft_ = 0;
            return;
        }
        if (gate_ && env_ == fade_ && mendLeft_ == 0) {
            // at full level: the wave alone
            const float* w = wave_->full.data();
            for (; k < n; ++k) {
                std::uint32_t i = phase_ >> fracBits;
                float f = float(phase_ & fracMask) * fracScale;
                out[k] = (w[i] + (w[i + 1] - w[i]) * f) * v;
                phase_ += step_;
            }
            return;
        }
        // fading in or out, or easing a change of pitch
        out[k] = value() * curve[std::size_t(env_)] * v;
        phase_ += step_;
        if (mendLeft_ > 0) {
            fromPhase_ += fromStep_;
            --mendLeft_;
        }
        if (gate_) {
            if (env_ < fade_)
                ++env_;
        } else {
            --env_;
        }
        ++k;
    }
}

void ToneSynth::change(double t, unsigned hz)
{
    if (changes_.size() >= 4096)
        return;
    double at = anchored_ ? t * rate_ + offset_ : 0;
    if (!changes_.empty())
        at = std::max(at, changes_.back().at);
    if (hz && hz == lastHz_ && !changes_.empty() && changes_.back().hz == 0 &&
        at - changes_.back().at <= bridge * rate_) {
        // The same pitch again straight after a stop: a repeated note.  The
        // stop comes early enough for the fade-out and a silence (never
        // before what is rendered, never in the first half of the tone), and
        // the new tone waits for them when it could not.
        Change& stop = changes_.back();
        const double part = repeatSilence * rate_ + voice_.fadeSamples();
        double earliest = std::max(pos_, lastAt_ + (stop.at - lastAt_) / 2);
        stop.at = std::max(earliest, std::min(stop.at, at - part));
        stop.parts = true;
        at = std::max(at, stop.at + part);
    }
    if (hz) {
        lastHz_ = hz;
        lastAt_ = at;
    }
    changes_.push_back({at, hz, false});
}

void ToneSynth::render(float* out, int n, double now)
{
    // keep the mapping two buffers and a half ahead of what is rendered now,
    // following the stream's clock slowly so that jitter does not move notes
    double est = pos_ + frames_ * 2.5 - now * rate_;
    if (!anchored_) {
        offset_ = est;
        anchored_ = true;
    } else {
        offset_ += (est - offset_) * 0.02;
    }
    const double bridgeSamples = bridge * rate_;
    std::size_t next = 0;
    int k = 0;
    while (k < n) {
        // render up to the next change that falls in this buffer
        int until = n;
        if (next < changes_.size()) {
            double at = changes_[next].at - pos_;
            until = at <= k ? k : int(std::min<double>(n, std::ceil(at)));
        }
        if (until > k) {
            voice_.render(out + k, until - k, volume);
            k = until;
            continue;
        }
        const Change& c = changes_[next];
        bool bridged = c.hz == 0 && !c.parts && next + 1 < changes_.size() && changes_[next + 1].hz != 0 &&
                       changes_[next + 1].at - c.at <= bridgeSamples;
        if (!bridged)
            voice_.set(c.hz);
        ++next;
    }
    changes_.erase(changes_.begin(), changes_.begin() + long(next));
    pos_ += n;
}

} // namespace plat
