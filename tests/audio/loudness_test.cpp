#include "audio/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "audio/synth.h"

using namespace bw::audio;

namespace {

// `seconds` of a 1 kHz sine at `amp` in both channels, then `quiet` seconds of silence.
std::vector<float> tone(double amp, double seconds, double quiet = 0) {
    const int n = int(seconds * kSampleRate), q = int(quiet * kSampleRate);
    std::vector<float> s(size_t(n + q) * 2, 0.0f);
    for (int i = 0; i < n; ++i) s[size_t(i) * 2] = s[size_t(i) * 2 + 1] = float(amp * std::sin(6.283185307179586 * 1000.0 * i / kSampleRate));
    return s;
}

double integrated(const std::vector<float>& s) {
    LoudnessMeter m;
    m.add(s.data(), int64_t(s.size() / 2), 2);
    return m.integrated();
}

} // namespace

TEST(Loudness, MeasuresTonesGatesSilenceAndShortSounds) {
    // A 1 kHz tone in both channels reads its level in dBFS (the weighting is +0.69 dB there).
    EXPECT_NEAR(integrated(tone(0.1, 5)), -20.0, 0.1);
    EXPECT_NEAR(integrated(tone(0.5, 5)), -6.0, 0.1);
    // Silence after it is gated out; silence alone is the floor.
    EXPECT_NEAR(integrated(tone(0.1, 5, 5)), -20.0, 0.2);  // blocks at the edge hold some silence
    EXPECT_EQ(integrated(tone(0, 0, 2)), LoudnessMeter::kSilent);
    // A 100 ms burst fills a quarter of its loudest 400 ms block: 6 LU under the tone.
    LoudnessMeter m;
    std::vector<float> burst = tone(0.1, 0.1, 1);
    m.add(burst.data(), int64_t(burst.size() / 2), 2);
    EXPECT_NEAR(m.max_momentary(), -26.0, 0.15);
    // Mono counts on both channels, as it is heard.
    std::vector<float> mono(burst.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = burst[i * 2];
    LoudnessMeter mm;
    mm.add(mono.data(), int64_t(mono.size()), 1);
    EXPECT_NEAR(mm.max_momentary(), m.max_momentary(), 1e-9);
}

// What the game plays, measured in the mixer's output: every piece of music at one loudness,
// and every effect at its own level under it.
TEST(Loudness, EveryTrackIsHeardAtOneTargetAndEffectsUnderIt) {
    Mixer bank;
    load_bank(std::filesystem::path(BW_SOURCE_DIR) / "assets/audio", bank);
    const double music_out = kMusicLoudness + gain_to_db(Mixer::kDefaultBusGain[Mixer::kMusicBus]);
    const double fx_out = kEffectLoudness + gain_to_db(Mixer::kDefaultBusGain[Mixer::kEffectsBus]);
    int tracks = 0;
    for (int id = 0; id < bank.sound_count(); ++id) {
        const Sound* s = bank.sound(id);
        Mixer m;
        Sound copy = *s;
        copy.id = -1;
        const int h = m.play(m.add_sound(copy));
        ASSERT_GE(h, 0) << s->name;
        LoudnessMeter meter;
        std::vector<float> buf(800 * 2);
        for (int64_t at = 0; at < s->frames(); at += 800) {
            m.render(buf.data(), 800);
            meter.add(buf.data(), 800, 2);
        }
        SCOPED_TRACE(s->name);
        if (s->music) {
            ++tracks;
            EXPECT_NEAR(meter.integrated(), music_out, 1.0);
        } else {
            // A recipe's own `level` only ever lowers it; none is louder than the music.
            EXPECT_LE(meter.max_momentary(), fx_out + 0.5);
            EXPECT_LE(meter.max_momentary(), music_out);
        }
    }
    EXPECT_GE(tracks, 5);
}
