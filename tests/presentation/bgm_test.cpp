// Music slots: play/stop/pause bookkeeping, loop windows with the overshoot carried, gain ramps.
#include <gtest/gtest.h>

#include <string>

#include "audio/mixer.h"
#include "presentation/bgm.h"
#include "runtime/runtime.h"

namespace {

using bw::audio::kSampleRate;

class BgmTest : public ::testing::Test {
protected:
    void SetUp() override {
        bw::reset_runtime();
        BGM_Init();
        a = add("bgm_test_a", 3.0);
        b = add("bgm_test_b", 3.0);
    }
    int add(const std::string& name, double seconds) {
        bw::audio::Sound s;
        s.name = name;
        s.samples.assign(size_t(seconds * kSampleRate), 0.25f);
        return bw::rt().mixer().add_sound(std::move(s));
    }
    static void advance(double seconds) { bw::rt().mixer().advance(int(seconds * kSampleRate + 0.5)); }
    static double position(int slot) { return bw::rt().mixer().get_position(BGM_GetID(slot)); }
    int a = -1, b = -1;
};

TEST_F(BgmTest, SlotsTrackTheirPiece) {
    for (int s = 0; s < BGM_SLOT_COUNT; ++s) {
        EXPECT_EQ(BGM_GetID(s), -1);
        EXPECT_EQ(BGM_GetAudio(s), -1);
    }
    EXPECT_EQ(BGM_IsSlotValid(5), 1);
    EXPECT_EQ(BGM_IsSlotValid(6), 0);
    EXPECT_EQ(BGM_IsSlotValid(-1), 0);
    EXPECT_EQ(BGM_IsSlotValid(1.5), 0);
    EXPECT_EQ(BGM_GetID(6), -1);

    // Refused plays change nothing.
    EXPECT_EQ(BGM_Play(6, a), 0);
    EXPECT_EQ(BGM_Play(0, 999), 0);
    EXPECT_EQ(BGM_Play(0, "no_such_sound"), 0);
    EXPECT_EQ(BGM_GetAudio(0), -1);
    EXPECT_EQ(BGM_Pause(0), 0);
    EXPECT_EQ(BGM_Stop(0), 0);
    EXPECT_EQ(BGM_SetPitch(0, 2), 0);

    ASSERT_EQ(BGM_Play(0, a), 1);
    const int first = BGM_GetID(0);
    EXPECT_EQ(BGM_IsPlaying(0), 1);
    EXPECT_EQ(BGM_IsPaused(0), 0);

    // Playing on a busy slot replaces the piece at once.
    ASSERT_EQ(BGM_Play(0, "bgm_test_b"), 1);
    EXPECT_EQ(BGM_GetAudio(0), b);
    EXPECT_FALSE(bw::rt().mixer().is_playing(first));
    EXPECT_EQ(bw::rt().mixer().voice_count(), 1);

    EXPECT_EQ(BGM_Pause(0), 1);
    EXPECT_EQ(BGM_Pause(0), 0);
    EXPECT_EQ(BGM_IsPlaying(0), 1);  // paused still counts as playing
    EXPECT_EQ(BGM_IsPaused(0), 1);
    EXPECT_EQ(BGM_Resume(0), 1);
    EXPECT_EQ(BGM_Resume(0), 0);

    EXPECT_EQ(BGM_Stop(0), 1);
    EXPECT_EQ(BGM_IsPlaying(0), 0);
    EXPECT_EQ(BGM_GetAudio(0), b);  // the stopped piece is remembered
    EXPECT_EQ(BGM_Stop(0), 0);
}

TEST_F(BgmTest, PlayRepeatsUnlessAskedNotTo) {
    ASSERT_EQ(BGM_Play(1, a, false), 1);
    ASSERT_EQ(BGM_Play(2, a), 1);
    advance(3.5);
    EXPECT_EQ(BGM_IsPlaying(1), 0);
    EXPECT_EQ(BGM_IsPlaying(2), 1);
}

TEST_F(BgmTest, LoopWindowCarriesTheOvershoot) {
    struct Case {
        double start, end, play_for, want;
    };
    const Case cases[] = {
        {1.0, 2.0, 2.0125, 1.0125},  // past the end: back by the window, overshoot kept
        {1.0, 2.0, 2.0, 1.0},        // exactly at the end
        {1.0, 2.0, 1.5, 1.5},        // inside the window: untouched
        {0.0, 0.5, 0.75, 0.25},      // a window from the track start
        {-1, 2.0, 2.5, 2.5},         // one end unset: no window
        {1.0, -1, 2.5, 2.5},
    };
    for (const Case& c : cases) {
        bw::rt().mixer().stop_all();
        ASSERT_EQ(BGM_Play(3, a, true, c.start, c.end), 1);
        advance(c.play_for);
        EXPECT_EQ(BGM_Step(), 1);
        EXPECT_NEAR(position(3), c.want, 1e-4) << c.start << ".." << c.end << " after " << c.play_for;
    }
}

TEST_F(BgmTest, VolumeRampsOverFramesAsMilliseconds) {
    EXPECT_DOUBLE_EQ(BGM_FramesToMs(60), 1000);
    EXPECT_DOUBLE_EQ(BGM_FramesToMs(30), 500);
    EXPECT_DOUBLE_EQ(BGM_FramesToMs(1), 1000.0 / 60);

    EXPECT_EQ(BGM_SetVolume(4, 0.5), 0);  // silent slot
    ASSERT_EQ(BGM_Play(4, a), 1);
    const int h = BGM_GetID(4);
    bw::audio::Mixer& m = bw::rt().mixer();
    EXPECT_EQ(BGM_SetVolume(4, -0.1), 0);
    EXPECT_DOUBLE_EQ(m.get_gain(h), 1.0);

    // 30 frames = 500 ms: halfway through, the gain is halfway down.
    ASSERT_EQ(BGM_SetVolume(4, 0.5, 30), 1);
    advance(0.25);
    EXPECT_NEAR(m.get_gain(h), 0.75, 1e-3);
    advance(0.25);
    EXPECT_NEAR(m.get_gain(h), 0.5, 1e-9);

    ASSERT_EQ(BGM_SetVolume(4, 0.2), 1);  // no time: at once
    EXPECT_NEAR(m.get_gain(h), 0.2, 1e-9);
}

}  // namespace
