// Music that follows a timeline at a slower game speed: the window plays sound in real time while
// frames come slower, so a one-shot score plays at the frames' pace, at its own pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/synth.h"

using namespace bw::audio;

namespace {

// A steady A (440 Hz) in eighth notes with an echo, like the final turn's tracks, 30 s long.
const char* kScore =
    "tempo = 120\necho = 375 0.25 0.15\n[layer lead]\nwave = sine\nvolume = 0.5\nattack = 5\nrelease = 5\n"
    "gate = 1\nsustain = 1\nnotes = (a4/8)x120\n";

Sound score(bool loop) {
    std::vector<std::string> w;
    Sound s;
    s.name = loop ? "loop" : "track";
    s.music = true;
    s.stream = stream_score(std::string(kScore) + (loop ? "loop = 1\n" : ""), s.name, w);
    EXPECT_TRUE(w.empty());
    return s;
}

// Upward zero crossings a second of the left channel.
double pitch_of(const std::vector<float>& st) {
    int n = 0;
    for (size_t i = 2; i < st.size(); i += 2) n += st[i - 2] < 0 && st[i] >= 0;
    return n / (double(st.size() / 2) / kSampleRate);
}

} // namespace

TEST(Pace, ATimelineTrackKeepsStepWithSlowerFramesWithoutJumps) {
    // 80 % and 60 %: frames come at 48 and 36 a second; the device takes 1000 and 1333 samples
    // a frame. The final turn's lock is applied every frame: with the pace it never has to act.
    for (double speed : {0.8, 0.6}) {
        Mixer m;
        const int id = m.add_sound(score(false));
        m.set_pace(speed);
        const int h = m.play(id, 10);
        std::vector<float> buf;
        int jumps = 0;
        double worst = 0;
        for (int frame = 1; frame <= 60 * 25; ++frame) {
            const int n = int(std::lround(frame * kSampleRate / (60.0 * speed))) -
                          int(std::lround((frame - 1) * kSampleRate / (60.0 * speed)));
            buf.resize(size_t(n) * 2);
            m.render(buf.data(), n);
            const double want = frame / 60.0, drift = std::fabs(m.get_position(h) - want);
            worst = std::max(worst, drift);
            if (drift >= 0.2) {
                m.set_position(h, want);
                ++jumps;
            }
        }
        EXPECT_EQ(jumps, 0) << speed;
        EXPECT_LT(worst, 0.001) << speed;
        // The same A, not a lower one.
        buf.resize(size_t(kSampleRate) * 2);
        m.render(buf.data(), kSampleRate);
        EXPECT_NEAR(pitch_of(buf), 440.0, 2.0) << speed;
    }
}

TEST(Pace, ChangingPaceKeepsThePlaceAndCrossfadesLoopsStayAsTheyAre) {
    Mixer m;
    const int id = m.add_sound(score(false)), loop_id = m.add_sound(score(true));
    const int h = m.play(id, 10), l = m.play(loop_id, 0, true);
    std::vector<float> buf(48000 * 2);
    m.render(buf.data(), 48000);
    EXPECT_NEAR(m.get_position(h), 1.0, 1e-6);
    m.set_pace(0.8);
    EXPECT_NEAR(m.get_position(h), 1.0, 1e-4);  // the same place in the piece
    EXPECT_EQ(m.voice_count(), 2);              // the old pace fades out unseen
    m.render(buf.data(), 48000);
    EXPECT_NEAR(m.get_position(h), 1.8, 1e-4);
    EXPECT_NEAR(m.get_position(l), 2.0, 1e-6);  // a loop has no timeline: it keeps its tempo
    // No click at the change: neighbouring samples never differ by more than the note's own slope.
    m.set_pace(0.6);
    std::vector<float> cut(4800 * 2);
    m.render(cut.data(), 4800);
    float step = 0;
    for (size_t i = 2; i < cut.size(); i += 2) step = std::max(step, std::fabs(cut[i] - cut[i - 2]));
    EXPECT_LT(step, 0.05f);
}
