/*
 * Measures the loudness of samples and converts between decibels and gain. add() filters both
 * channels and sums their squares into 100 ms steps; the filters and the unfinished step carry
 * over, so a sound may come in several calls. The queries work on a copy of the steps, so asking
 * midway changes nothing.
 */
#include "audio/loudness.h"

#include <algorithm>
#include <cmath>

#include "audio/mixer.h"

namespace bw::audio {

namespace {
constexpr int64_t kStep = kSampleRate / 10;  // 100 ms
constexpr size_t kBlockSteps = 4;            // 400 ms

double lufs(double power) { return power > 0 ? -0.691 + 10.0 * std::log10(power) : LoudnessMeter::kSilent; }
} // namespace

double db_to_gain(double db) { return std::pow(10.0, db / 20.0); }
// Zero has no finite decibel value, so it answers kSilent; converting that back gives 0.000001,
// not 0.
double gain_to_db(double gain) { return gain > 0 ? 20.0 * std::log10(gain) : LoudnessMeter::kSilent; }

void LoudnessMeter::add(const float* s, int64_t frames, int channels) {
    for (int64_t i = 0; i < frames; ++i) {
        const double l = s[i * channels], r = channels == 2 ? s[i * channels + 1] : l;
        const double kl = ch_[0].high.run(ch_[0].shelf.run(l));
        const double kr = ch_[1].high.run(ch_[1].shelf.run(r));
        acc_ += kl * kl + kr * kr;
        if (++in_step_ == kStep) {
            steps_.push_back(acc_ / double(kStep));
            acc_ = 0;
            in_step_ = 0;
        }
    }
}

double LoudnessMeter::block_power(size_t last) const {
    double sum = 0;
    // Steps before the input count as silence, and last >= k keeps the unsigned index from
    // wrapping. A lone step of power p gives p / 4, about 6 dB less.
    for (size_t k = 0; k < kBlockSteps; ++k) sum += last >= k && last - k < steps_.size() ? steps_[last - k] : 0.0;
    return sum / double(kBlockSteps);
}

std::vector<double> LoudnessMeter::momentary() const {
    std::vector<double> out;
    std::vector<double> steps = steps_;
    if (in_step_ > 0) steps.push_back(acc_ / double(kStep));  // a last part step counts as a whole one
    LoudnessMeter copy;
    copy.steps_ = std::move(steps);
    for (size_t k = 0; k < copy.steps_.size(); ++k) out.push_back(lufs(copy.block_power(k)));
    return out;
}

double LoudnessMeter::max_momentary() const {
    double best = kSilent;
    for (double l : momentary()) best = std::max(best, l);
    return best;
}

double LoudnessMeter::integrated() const {
    std::vector<double> blocks;
    std::vector<double> steps = steps_;
    if (in_step_ > 0) steps.push_back(acc_ / double(kStep));
    LoudnessMeter copy;
    copy.steps_ = std::move(steps);
    // Whole blocks only, as the measure defines them.
    for (size_t k = kBlockSteps - 1; k < copy.steps_.size(); ++k) blocks.push_back(copy.block_power(k));
    // Averages power, not LUFS. If the first pass gives -20 LUFS, the second keeps only blocks
    // above -30. Input of fewer than four steps, a last part step included, has no block and
    // answers kSilent.
    auto gated_mean = [&](double gate) {
        double sum = 0;
        int n = 0;
        for (double p : blocks)
            if (lufs(p) > gate) sum += p, ++n;
        return n ? sum / n : 0.0;
    };
    const double first = gated_mean(-70.0);
    if (first <= 0) return kSilent;
    return lufs(gated_mean(lufs(first) - 10.0));
}

} // namespace bw::audio
