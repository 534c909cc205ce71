#pragma once
// Loudness as ears weigh it: K-weighted mean square in 400 ms blocks (a new block every
// 100 ms), gated, in LUFS (loudness units relative to full scale). Used to set every piece of
// music to one loudness and every effect against it, and by the tools and tests that check it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bw::audio {

class LoudnessMeter {
public:
    // Interleaved frames at the mixer's rate, 1 or 2 channels. A mono sound is counted on both
    // channels, as the mixer plays it.
    void add(const float* samples, int64_t frames, int channels);

    // Gated over the whole input (absolute gate -70 LUFS, then 10 LU under the mean); a silent
    // or empty input answers kSilent.
    double integrated() const;
    // The loudest 400 ms block (the input padded with silence to one block): how loud a short
    // sound is felt.
    double max_momentary() const;
    // Block loudness every 100 ms (block k covers [k * 100 ms - 300 ms, k * 100 ms + 100 ms)).
    std::vector<double> momentary() const;

    static constexpr double kSilent = -120.0;

private:
    struct Biquad {
        double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
        double run(double x) {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    struct Channel {
        Biquad shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
        Biquad high{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
    };
    double block_power(size_t last_step) const;

    Channel ch_[2];
    std::vector<double> steps_;  // summed K-weighted square of both channels per 100 ms step
    double acc_ = 0;
    int64_t in_step_ = 0;
};

// LUFS to a gain and back.
double db_to_gain(double db);
double gain_to_db(double gain);

} // namespace bw::audio
