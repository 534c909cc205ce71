#include "audio/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace bw::audio;

namespace {

// 4800 frames in 0.1 s means 48000 frames per second, so 480 frames are 0.01 s and 1 ms is 48
// frames.
constexpr int kLen = 4800;  // 0.1 s

// The length counts frames, not samples: a stereo sound holds two samples per frame. Zero frames
// gives a sound with no samples.
Sound constant(const std::string& name, float v, int frames = kLen, int channels = 1) {
    Sound s;
    s.name = name;
    s.channels = channels;
    s.samples.assign(size_t(frames) * channels, v);
    return s;
}

// Moves time on either way, so each lifecycle check runs against both.
void step(Mixer& m, int frames, bool render) {
    if (!render) return m.advance(frames);
    // Output is interleaved stereo, hence two floats per frame.
    std::vector<float> buf(size_t(frames) * 2);
    m.render(buf.data(), frames);
}

// Stops everything and lets the stop fades run out.
void silence(Mixer& m) {
    m.stop_all();
    m.advance(int(Mixer::kStopFadeMs * kSampleRate / 1000) + 1);
}

// The parameter picks render() when true and advance() when false. The mixer must stay declared
// before the two sounds, because their initialisers register with it.
struct MixerTest : ::testing::TestWithParam<bool> {
    Mixer m;
    int a = m.add_sound(constant("a", 0.5f));
    int b = m.add_sound(constant("b", 0.25f));
};

} // namespace

TEST(MixerBank, RegistersByNameAndNumber) {
    Mixer m;
    int a = m.add_sound(constant("a", 0.1f));
    int b = m.add_sound(constant("b", 0.1f));
    EXPECT_NE(a, b);
    EXPECT_EQ(m.sound_id("b"), b);
    EXPECT_EQ(m.sound(a)->name, "a");
    EXPECT_EQ(m.sound_id("missing"), -1);

    // Same name: replaced in place, keeps its number, its instances stop.
    int h = m.play(a);
    EXPECT_EQ(m.add_sound(constant("a", 0.2f, 100)), a);
    EXPECT_FALSE(m.is_playing(h));
    EXPECT_EQ(m.sound(a)->frames(), 100);

    Sound bad = constant("c", 0.1f);
    bad.channels = 3;
    EXPECT_EQ(m.add_sound(bad), -1);
    // An explicit number already held by a sound of another name is refused, whereas a repeated
    // name replaces.
    Sound clash = constant("d", 0.1f);
    clash.id = b;
    EXPECT_EQ(m.add_sound(clash), -1);
    EXPECT_EQ(m.play(12345), -1);
    EXPECT_GE(m.add_sound(constant("empty", 0.f, 0)), 0);  // registers, but cannot play
    EXPECT_EQ(m.play(m.sound_id("empty")), -1);
}

TEST_P(MixerTest, OneShotEndsAndFreesItsHandleLoopGoesOn) {
    const bool render = GetParam();
    int h1 = m.play(a), h2 = m.play(a, 0, true);
    ASSERT_GE(h1, kFirstHandle);
    EXPECT_NE(h1, h2);
    EXPECT_TRUE(m.is_playing(a));

    // Stopping one frame short pins the end exactly: the one-shot is alive after 4799 frames and
    // gone after 4800, when the loop is back at 0.
    step(m, kLen - 1, render);
    EXPECT_TRUE(m.is_playing(h1));
    step(m, 1, render);
    EXPECT_FALSE(m.is_playing(h1));
    EXPECT_TRUE(m.is_playing(h2));
    EXPECT_NEAR(m.get_position(h2), 0.0, 1e-12);

    // 2 x 4800 + 480 frames is two full laps and 480 frames more, so the loop stands at 0.01 s.
    step(m, 2 * kLen + 480, render);
    EXPECT_TRUE(m.is_playing(h2));
    EXPECT_NEAR(m.get_position(h2), 0.01, 1e-9);
    // Handles are never reused.
    EXPECT_GT(m.play(a), h2);
}

TEST_P(MixerTest, StopByHandleOrAsset) {
    int a1 = m.play(a), a2 = m.play(a), b1 = m.play(b);
    m.stop(a1);
    EXPECT_FALSE(m.is_playing(a1));
    EXPECT_TRUE(m.is_playing(a2));
    // With the asset number, stop ends the instances of that sound still playing and leaves the
    // other sound alone.
    m.stop(a);
    EXPECT_FALSE(m.is_playing(a2));
    EXPECT_FALSE(m.is_playing(a));
    EXPECT_TRUE(m.is_playing(b1));
    m.stop_all();
    EXPECT_EQ(m.voice_count(), 0);
}

TEST_P(MixerTest, PauseHoldsPositionAndCountsAsPlaying) {
    const bool render = GetParam();
    int a1 = m.play(a), a2 = m.play(a), b1 = m.play(b);
    step(m, 480, render);
    // The 50 ms ramp is 2400 frames, so it runs out during the long paused step below.
    m.set_gain(a1, 0.0, 50);
    m.pause(a);  // every instance of the asset, nothing else
    EXPECT_TRUE(m.is_paused(a1) && m.is_paused(a2) && m.is_paused(a));
    EXPECT_FALSE(m.is_paused(b1));
    step(m, 3 * kLen, render);  // long past the end: paused sounds do not move
    EXPECT_TRUE(m.is_playing(a1));
    EXPECT_FALSE(m.is_playing(b1));
    EXPECT_NEAR(m.get_position(a1), 0.01, 1e-9);
    EXPECT_EQ(m.get_gain(a1), 0.0);  // ramps run in mixer time, paused or not

    m.resume(a1);
    EXPECT_FALSE(m.is_paused(a1));
    EXPECT_TRUE(m.is_paused(a2));
    // The pause came after 480 frames, so 4320 remain; the instance left paused outlives this
    // step.
    step(m, kLen - 480, render);
    EXPECT_FALSE(m.is_playing(a1));
    EXPECT_TRUE(m.is_playing(a2));
}

// The sound must loop: a one-shot of 4800 frames would end together with the 4800-frame ramp,
// leaving no instance whose gain could be read. The final value is compared exactly, so the ramp
// has to land on its target rather than near it.
TEST_P(MixerTest, GainRampReachesTargetExactlyAtItsEnd) {
    const bool render = GetParam();
    int h = m.play(a, 0, true);
    m.set_gain(h, 0.0, 100.0);  // 4800 frames
    step(m, 2400, render);
    EXPECT_NEAR(m.get_gain(h), 0.5, 1e-12);
    step(m, 2399, render);
    EXPECT_GT(m.get_gain(h), 0.0);
    step(m, 1, render);
    EXPECT_EQ(m.get_gain(h), 0.0);
    // A new ramp starts from where the value is; 0 ms is at once.
    m.set_gain(h, 2.0, 0);
    EXPECT_EQ(m.get_gain(h), 2.0);
    m.set_gain(a, -1.0);  // negative means silence
    EXPECT_EQ(m.get_gain(a), 0.0);
}

// The asset's pitch and the instance's pitch multiply. With 2 and 2 the sound is consumed four
// times as fast and lasts 4800 / 4 = 1200 frames; with 1 and 0.5 it lasts 9600.
TEST_P(MixerTest, PitchScalesTheConsumedLength) {
    const bool render = GetParam();
    struct Case { double asset, instance; int lasts; };
    for (Case c : {Case{1, 2, kLen / 2}, Case{1, 0.5, kLen * 2}, Case{2, 2, kLen / 4}, Case{0.5, 4, kLen / 2}}) {
        m.stop_all();
        m.set_pitch(a, c.asset);
        int h = m.play(a);
        m.set_pitch(h, c.instance);
        // An instance reports its own factor, not the product with the asset's.
        EXPECT_EQ(m.get_pitch(h), c.instance);
        step(m, c.lasts - 1, render);
        EXPECT_TRUE(m.is_playing(h)) << c.asset << " x " << c.instance;
        step(m, 1, render);
        EXPECT_FALSE(m.is_playing(h)) << c.asset << " x " << c.instance;
    }
    // Too high a pitch is cut to the maximum instead of being refused.
    m.set_pitch(a, 1000);
    EXPECT_EQ(m.get_pitch(a), Mixer::kMaxPitch);
}

TEST_P(MixerTest, SetAndGetPosition) {
    const bool render = GetParam();
    int once = m.play(a), loop = m.play(b, 0, true);
    // 0.05 s is frame 2400, so 2400 frames are left to play.
    m.set_position(once, 0.05);
    EXPECT_NEAR(m.get_position(once), 0.05, 1e-12);
    step(m, 2400 - 1, render);
    EXPECT_TRUE(m.is_playing(once));
    step(m, 1, render);
    EXPECT_FALSE(m.is_playing(once));

    // Past the end a loop wraps (a music loop window carries its overshoot this way).
    m.set_position(loop, 0.1 + 0.012);
    EXPECT_NEAR(m.get_position(loop), 0.012, 1e-9);
    // A negative position is taken as the start.
    m.set_position(loop, -5);
    EXPECT_EQ(m.get_position(loop), 0.0);
    int again = m.play(a);
    // 0.1 s is exactly the end, which finishes a one-shot at once.
    m.set_position(again, 0.1);
    EXPECT_FALSE(m.is_playing(again));
}

INSTANTIATE_TEST_SUITE_P(RenderAndAdvance, MixerTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "render" : "advance"; });

// Drives two mixers through the same calls, one rendering and one only advancing, and demands
// equal state after each block. Positions and gains are compared exactly, so any change to the
// time arithmetic must give identical results on both paths.
TEST(Mixer, AdvanceMatchesRenderForState) {
    Mixer r, v;
    for (Mixer* m : {&r, &v}) {
        // 1237 frames do not divide evenly into blocks of 800, so ends and wraps fall inside a
        // block.
        m->add_sound(constant("a", 0.5f, 1237));
        m->add_sound(constant("b", 0.5f, 48000, 2));
    }
    std::vector<float> buf(800 * 2);
    for (int frame = 0; frame < 240; ++frame) {
        for (Mixer* m : {&r, &v}) {
            if (frame % 7 == 0) {
                // Sounds are addressed as 0 and 1, the numbers the two adds above must have
                // returned. Among multiples of 7 the even ones are multiples of 14, so sound 0
                // always loops and sound 1 always plays once.
                int h = m->play(frame % 2, frame % 3, frame % 14 == 0);
                m->set_pitch(h, 0.37 + 0.11 * (frame % 9));
                m->set_gain(h, 0.1 * (frame % 5), 13.7 * (frame % 4));
            }
            if (frame % 30 == 11) m->pause(1);
            if (frame % 30 == 23) m->resume(1);
            if (frame % 50 == 3) m->set_pitch(0, 1.9);
            // These positions can lie past the end: frame 5 gives 0.0615 s, while the short sound
            // lasts about 0.026 s.
            if (frame % 40 == 5 && !m->handles().empty()) m->set_position(m->handles().front(), 0.0123 * frame);
            if (frame % 60 == 59) m->set_gain(0, 0.3, 250);
        }
        r.render(buf.data(), 800);
        v.advance(800);
        ASSERT_EQ(r.handles(), v.handles()) << "frame " << frame;
        for (int h : r.handles()) {
            ASSERT_EQ(r.get_position(h), v.get_position(h)) << "frame " << frame;
            ASSERT_EQ(r.get_gain(h), v.get_gain(h));
            ASSERT_EQ(r.is_paused(h), v.is_paused(h));
        }
        ASSERT_EQ(r.get_gain(0), v.get_gain(0));
    }
    EXPECT_EQ(r.frames_elapsed(), 240 * 800);
}

TEST(Mixer, VoiceLimitDropsTheLowestPriority) {
    // Two voices busy with priorities p0 (older) and p1; a third asks with `next`.
    struct Case { int p0, p1, next; bool keeps0, keeps1, starts; };
    const Case cases[] = {
        {1, 2, 3, false, true, true},   // lowest gives way
        {2, 1, 3, true, false, true},
        {1, 1, 1, false, true, true},   // equal: the oldest gives way
        {2, 2, 1, true, true, false},   // all higher: the new one is refused
        {5, 0, 0, true, false, true},
    };
    for (const Case& c : cases) {
        Mixer m(2);
        int s = m.add_sound(constant("s", 0.1f));
        // The order of these calls sets the age that breaks ties. In the last case the newcomer's
        // priority 0 equals that of the second voice, which gives way, while the voice with
        // priority 5 stays.
        int h0 = m.play(s, c.p0), h1 = m.play(s, c.p1), h2 = m.play(s, c.next);
        SCOPED_TRACE(::testing::Message() << c.p0 << "," << c.p1 << " <- " << c.next);
        EXPECT_EQ(m.is_playing(h0), c.keeps0);
        EXPECT_EQ(m.is_playing(h1), c.keeps1);
        // A refused play returns a number below the handle range.
        EXPECT_EQ(h2 >= kFirstHandle, c.starts);
        EXPECT_LE(m.voice_count(), 2);
    }
}

TEST(Mixer, RenderMixesGainsChannelsAndInterpolates) {
    Mixer m;
    m.set_bus_gain(Mixer::kEffectsBus, 1);
    int mono = m.add_sound(constant("mono", 0.5f));
    Sound st = constant("st", 0.f, kLen, 2);
    for (int i = 0; i < kLen; ++i) st.samples[size_t(i) * 2] = 0.2f, st.samples[size_t(i) * 2 + 1] = -0.4f;
    int stereo = m.add_sound(st);
    Sound ramp = constant("ramp", 0.f, 4);
    ramp.samples = {0.f, 0.4f, 0.8f, 0.4f};
    int rp = m.add_sound(ramp);

    std::vector<float> out(8);
    struct Case { double asset, instance; };
    for (Case c : {Case{1, 1}, Case{0.5, 1}, Case{0.5, 0.5}, Case{2, 0.25}}) {
        silence(m);
        m.set_gain(mono, c.asset);
        m.set_gain(m.play(mono), c.instance);
        m.play(stereo);
        m.render(out.data(), 4);
        EXPECT_FLOAT_EQ(out[0], float(0.5 * c.asset * c.instance + 0.2)) << c.asset << " x " << c.instance;
        EXPECT_FLOAT_EQ(out[1], float(0.5 * c.asset * c.instance - 0.4));
    }

    // Half speed lands between samples; the last sample fades towards silence, not garbage.
    silence(m);
    m.set_pitch(m.play(rp), 0.5);
    m.render(out.data(), 4);
    const float want[] = {0.f, 0.2f, 0.4f, 0.6f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[size_t(i) * 2], want[i]);

    // Loud sums are limited below full scale.
    silence(m);
    m.set_gain(mono, 1);
    for (int i = 0; i < 4; ++i) m.play(mono);
    m.render(out.data(), 4);
    EXPECT_GT(out[0], 0.7f);
    EXPECT_LT(out[0], float(Mixer::kCeiling));
}

// ---- the mix: fades, restarts, one voice per start, copies, buses and the limiter ----

namespace {

// Renders n frames and returns the left channel.
std::vector<float> left(Mixer& m, int n) {
    std::vector<float> buf(size_t(n) * 2), out(static_cast<size_t>(n));
    m.render(buf.data(), n);
    for (int i = 0; i < n; ++i) out[size_t(i)] = buf[size_t(i) * 2];
    return out;
}

} // namespace

TEST(MixerMix, EveryEarlyEndFadesOutInAFewMilliseconds) {
    const int fade = int(Mixer::kStopFadeMs * kSampleRate / 1000);
    // How the voice is ended: stop by handle, stop all, or a voice stolen at the limit.
    for (int how = 0; how < 3; ++how) {
        Mixer m(1);
        m.set_bus_gain(Mixer::kEffectsBus, 1);
        const int s = m.add_sound(constant("s", 0.5f, 48000));
        const int h = m.play(s, 0, true);
        left(m, 100);
        if (how == 0) m.stop(h);
        if (how == 1) m.stop_all();
        if (how == 2) m.play(m.add_sound(constant("quiet", 0.0f, 48000)));
        EXPECT_FALSE(m.is_playing(h)) << how;  // stopped at once for every query
        std::vector<float> out = left(m, fade + 10);
        EXPECT_GT(out[0], 0.45f) << how;  // no step down to silence
        for (int i = 1; i < fade + 10; ++i) ASSERT_LE(out[size_t(i)], out[size_t(i) - 1]) << how << " at " << i;
        EXPECT_GT(out[size_t(fade / 2)], 0.1f) << how;
        EXPECT_EQ(out[size_t(fade + 5)], 0.0f) << how;
    }
}

TEST(MixerMix, ResetBringsBackEveryGainAndPitch) {
    Mixer m;
    m.set_bus_gain(Mixer::kEffectsBus, 1);
    const int s = m.add_sound(constant("theme", 0.5f, 48000));
    m.play(s, 0, true);
    m.set_gain(s, 0, 3000);  // a fade to silence under way, as the final turn leaves the theme
    m.set_pitch(s, 2);
    left(m, 48000);
    m.set_music_gain(0.8);
    m.reset();
    EXPECT_EQ(m.voice_count(), 0);
    EXPECT_EQ(m.get_gain(s), 1.0);
    EXPECT_EQ(m.get_pitch(s), 1.0);
    EXPECT_EQ(m.music_gain(), 0.8);  // the player's volumes are settings, not sound state
    left(m, 1000);                   // the fade of what was playing
    m.play(s, 0, true);
    EXPECT_FLOAT_EQ(left(m, 10)[5], 0.5f);
}

TEST(MixerMix, StartsInOneFrameAreOneVoiceAndCopiesAreCapped) {
    Mixer m;
    m.set_bus_gain(Mixer::kEffectsBus, 1);
    const int s = m.add_sound(constant("hit", 0.25f, 48000));
    const int h = m.play_effect(s);
    EXPECT_EQ(m.play_effect(s), h);  // the same frame: the same voice
    EXPECT_EQ(m.voice_count(), 1);
    EXPECT_FLOAT_EQ(left(m, 800)[10], 0.25f);
    EXPECT_EQ(m.play_effect(s), h);  // a frame later: contact repeating every frame, still one hit
    // A start every 100 ms: never more than the cap, the oldest gives way.
    std::vector<int> started = {h};
    for (int k = 0; k < 6; ++k) {
        left(m, 4800);
        started.push_back(m.play_effect(s));
        EXPECT_NE(started.back(), started[started.size() - 2]);
        EXPECT_LE(m.voice_count(), Mixer::kMaxCopies);
    }
    EXPECT_FALSE(m.is_playing(started[0]));
    EXPECT_TRUE(m.is_playing(started.back()));
    EXPECT_LE(left(m, 800)[400], 0.25f * Mixer::kMaxCopies + 1e-6f);
    // play() itself still starts what it is asked to.
    EXPECT_NE(m.play(s), m.play(s));
}

TEST(MixerMix, BusesCarryTheirOwnGains) {
    Mixer m;
    Sound music = constant("music", 0.4f, 48000);
    music.music = true;
    const int mu = m.add_sound(music), fx = m.add_sound(constant("fx", 0.2f, 48000));
    m.set_bus_gain(Mixer::kMusicBus, 0.5);
    m.set_bus_gain(Mixer::kEffectsBus, 0.25);
    m.set_music_gain(0.5);
    m.play(mu);
    EXPECT_FLOAT_EQ(left(m, 10)[5], 0.4f * 0.5f * 0.5f);
    m.play(fx);
    EXPECT_FLOAT_EQ(left(m, 10)[5], 0.4f * 0.5f * 0.5f + 0.2f * 0.25f);
}

TEST(MixerMix, LimiterIsTransparentBelowItsThresholdAndNeverReachesFullScale) {
    struct Case { float level; int copies; bool transparent; };
    for (Case c : {Case{0.1f, 1, true}, Case{0.35f, 2, true}, Case{0.7f, 1, true}, Case{0.5f, 2, false},
                   Case{0.97f, 4, false}, Case{0.97f, 20, false}}) {
        Mixer m(64);
        m.set_bus_gain(Mixer::kEffectsBus, 1);
        const int s = m.add_sound(constant("s", c.level, 48000));
        for (int k = 0; k < c.copies; ++k) m.play(s);
        std::vector<float> out = left(m, 24000);
        const float want = c.level * float(c.copies);
        float peak = 0;
        for (float x : out) peak = std::max(peak, std::fabs(x));
        SCOPED_TRACE(::testing::Message() << c.level << " x " << c.copies);
        if (c.transparent) {
            for (float x : out) ASSERT_FLOAT_EQ(x, want);
        } else {
            EXPECT_LT(peak, float(Mixer::kCeiling));
            EXPECT_NEAR(out.back(), Mixer::kLimitThreshold, 0.01);  // held at the threshold, not clipped flat
        }
    }
}
