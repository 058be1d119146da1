#include "platform/synth.h"

#include <algorithm>

namespace plat {

namespace {

double blep(double t, double dt)
{
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

} // namespace

void ToneSynth::change(double t, unsigned hz)
{
    if (changes_.size() >= 4096)
        return;
    double at = anchored_ ? t * rate_ + offset_ : 0;
    if (!changes_.empty())
        at = std::max(at, changes_.back().at);
    changes_.push_back({at, hz});
}

void ToneSynth::render(float* out, int n, double now)
{
    // keep the mapping a buffer and a half ahead of what is rendered now,
    // following the stream's clock slowly so that jitter does not move notes
    double est = pos_ + frames_ * 1.5 - now * rate_;
    if (!anchored_) {
        offset_ = est;
        anchored_ = true;
    } else {
        offset_ += (est - offset_) * 0.02;
    }
    const double fadeStep = 1.0 / (0.003 * rate_);
    std::size_t next = 0;
    for (int k = 0; k < n; ++k) {
        double here = pos_ + k;
        while (next < changes_.size() && changes_[next].at <= here) {
            unsigned hz = changes_[next].hz;
            if (hz > 0 && hz * 2.0 < rate_) {
                freq_ = hz;
                gate_ = true;
            } else {
                gate_ = false;
            }
            ++next;
        }
        double target = gate_ ? 1.0 : 0.0;
        if (amp_ < target)
            amp_ = std::min(target, amp_ + fadeStep);
        else if (amp_ > target)
            amp_ = std::max(target, amp_ - fadeStep);
        float v = 0;
        if (amp_ > 0 && freq_ > 0) {
            double dt = freq_ / rate_;
            double s = phase_ < 0.5 ? 1.0 : -1.0;
            s += blep(phase_, dt);
            double t2 = phase_ + 0.5;
            if (t2 >= 1.0)
                t2 -= 1.0;
            s -= blep(t2, dt);
            v = float(s * amp_ * volume);
            phase_ += dt;
            if (phase_ >= 1.0)
                phase_ -= 1.0;
        }
        out[k] = v;
    }
    changes_.erase(changes_.begin(), changes_.begin() + long(next));
    pos_ += n;
}

} // namespace plat
