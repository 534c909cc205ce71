// Demo recording and playback: the input list, the byte layout, pausing, replay through the
// input overrides, and malformed stored data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/demo.h"
#include "core/flag.h"
#include "core/input_map.h"
#include "runtime/api.h"
#include "runtime/base64.h"
#include "runtime/console_window.h"
#include "runtime/random.h"
#include "support/support.h"

namespace {

// Tests demo recording and playback against the Base64 data kept in a flag. The recorder writes a
// seed, the list of inputs and one record per frame, and the player turns those records back into
// input overrides. Tests either record and decode the result with stored(), or build the bytes by
// hand, put them in place with store() and play them. Inputs must be listed before recording
// starts, because the list is frozen from then on and fixes the size of each record.
class DemoTest : public bwtest::ConsoleGameTest {
protected:
    DemoTest() : ConsoleGameTest("demo") {}
    std::vector<uint8_t> stored() {
        std::vector<uint8_t> b;
        const bw::value v = Flag_Get(FLAG_TYPE_DEMO, FLAG_DEMO_DATA, bw::value(""));
        // A failed decode is reported but does not stop the test, so callers assert the size
        // before they index into the bytes.
        EXPECT_TRUE(bw::base64_decode(v.str(), b));
        return b;
    }
    void store(const std::vector<uint8_t>& bytes) {
        Flag_Set(FLAG_TYPE_DEMO, FLAG_DEMO_DATA, bw::base64_encode(bytes));
    }
    // Searches for a part of a line, so a test need not repeat the whole message.
    bool logged(const std::string& part) const {
        for (const std::string& l : sink.lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// Lowest byte first: 77, 0, 0, 0 reads as 77. Each byte is widened before the shift, so a high top
// byte cannot overflow an int. The caller must make sure that four bytes are there.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace

TEST_F(DemoTest, InputListKeepsOrderRefusesDuplicatesAndIsFrozenWhileRecording) {
    EXPECT_EQ(Demo_GetInputNumber(), 0);
    EXPECT_EQ(Demo_AddInput(INPUT_CONFIRM), 1);
    EXPECT_EQ(Demo_AddInput(INPUT_LEFT), 1);
    EXPECT_EQ(Demo_AddInput(INPUT_CONFIRM), 0);
    EXPECT_EQ(Demo_RemoveInput(INPUT_MENU), 0);
    EXPECT_EQ(Demo_GetInput(0), INPUT_CONFIRM);
    EXPECT_EQ(Demo_GetInput(1), INPUT_LEFT);
    EXPECT_EQ(Demo_GetInput(-1), -1);
    EXPECT_EQ(Demo_GetInput(2), -1);

    ASSERT_EQ(Demo_StartRecording(), 1);
    // Each record holds one state per listed input, so a change to the list now would no longer
    // match the records already taken. Every edit is refused with 0.
    EXPECT_EQ(Demo_AddInput(INPUT_UP), 0);
    EXPECT_EQ(Demo_RemoveInput(INPUT_LEFT), 0);
    EXPECT_EQ(Demo_ClearInput(), 0);
    EXPECT_EQ(Demo_StartRecording(), 0);
    EXPECT_EQ(Demo_StartPlaying(), 0);
    EXPECT_EQ(Demo_StopRecording(), 1);
    EXPECT_EQ(Demo_StopRecording(), 0);

    EXPECT_EQ(Demo_RemoveInput(INPUT_CONFIRM), 1);
    // Removing an input closes the gap: INPUT_LEFT moves from index 1 to 0.
    EXPECT_EQ(Demo_GetInput(0), INPUT_LEFT);
    EXPECT_EQ(Demo_ClearInput(), 1);
    EXPECT_EQ(Demo_GetInputNumber(), 0);
}

TEST_F(DemoTest, RecordingStoresHeaderAndOneRecordPerFrame) {
    Demo_AddInput(INPUT_CONFIRM);
    Demo_AddInput(INPUT_LEFT);
    ASSERT_EQ(Demo_StartRecording(), 1);
    // Read while the recorder still exists, for comparison with the stored header.
    const double seed = bw::instance_first<demo_recorder>()->_seed;
    EXPECT_EQ(double(bw::rng().seed()), seed);
    // One event per frame, so that confirm goes through pressed, held and released while left
    // starts one frame later.
    frame({{bw::InputKind::KeyDown, bw::vk::enter}});
    frame({{bw::InputKind::KeyDown, bw::vk::left}});
    frame({{bw::InputKind::KeyUp, bw::vk::enter}});
    ASSERT_EQ(Demo_StopRecording(), 1);
    EXPECT_FALSE(Demo_IsRecording());

    const std::vector<uint8_t> b = stored();
    ASSERT_EQ(b.size(), 20u);  // 9 + 2 + 3 x 3
    EXPECT_EQ(u32(b, 0), uint32_t(seed));
    EXPECT_EQ(b[4], 2);
    EXPECT_EQ(b[5], INPUT_CONFIRM);
    EXPECT_EQ(b[6], INPUT_LEFT);
    EXPECT_EQ(u32(b, 7), 3u);
    // Records start at 11, 14 and 17, each with its frame rate first. The bytes picked here are
    // the confirm and left states of the three frames.
    const std::vector<uint8_t> states{b[12], b[13], b[15], b[16], b[18], b[19]};
    EXPECT_EQ(states, (std::vector<uint8_t>{INPUT_STATE_PRESSED, INPUT_STATE_NONE, INPUT_STATE_HELD,
                                            INPUT_STATE_PRESSED, INPUT_STATE_RELEASED, INPUT_STATE_HELD}));
    EXPECT_EQ(b[11], 60);  // the frame rate byte
}

TEST_F(DemoTest, PausedFramesAreNotRecordedAndEmptyListKeepsOnlyFrameRates) {
    ASSERT_EQ(Demo_StartRecording(), 1);
    frames(2);
    EXPECT_EQ(Demo_IsRecordingPaused(), 0);
    ASSERT_EQ(Demo_PauseRecording(), 1);
    EXPECT_EQ(Demo_PauseRecording(), 0);
    // Ten paused frames leave the frame number at 2. The one frame after resuming makes it 3.
    frames(10);
    EXPECT_EQ(Demo_IsRecordingPaused(), 1);
    EXPECT_EQ(bw::instance_first<demo_recorder>()->_frame_number, 2);
    EXPECT_EQ(bw::instance_first<demo_recorder>()->_icon_show_tick, 0);
    ASSERT_EQ(Demo_ResumeRecording(), 1);
    EXPECT_EQ(Demo_ResumeRecording(), 0);
    frame();
    Demo_StopRecording();
    const std::vector<uint8_t> b = stored();
    ASSERT_EQ(b.size(), 9u + 3u);
    EXPECT_EQ(b[4], 0);
    // With no input ids the frame count moves up to offset 5, and each record shrinks to its frame
    // rate byte.
    EXPECT_EQ(u32(b, 5), 3u);
}

TEST_F(DemoTest, PlaybackReplaysStatesKeepsTheLastAndRemovesOnlyItsOverrides) {
    // seed 77, inputs CONFIRM and DOWN, frames: press / none, then none / held.
    store({77, 0, 0, 0, 2, INPUT_CONFIRM, INPUT_DOWN, 2, 0, 0, 0, 60, 2, 0, 59, 0, 1});
    // Menu is not among the demo's inputs, so this override has to survive both playback and
    // stopping.
    Input_SetStateOverride(INPUT_MENU, INPUT_STATE_HELD);
    ASSERT_EQ(Demo_StartPlaying(), 1);
    ASSERT_TRUE(Demo_IsPlaying());
    EXPECT_EQ(bw::rng().seed(), 77u);

    std::vector<int> confirm, down;
    // Four frames for a demo of two: the last two show what remains once the records have run out.
    for (int i = 0; i < 4; ++i) {
        frame();
        confirm.push_back(Input_GetState(INPUT_CONFIRM));
        down.push_back(Input_GetState(INPUT_DOWN));
    }
    EXPECT_EQ(confirm, (std::vector<int>{2, 0, 0, 0}));
    EXPECT_EQ(down, (std::vector<int>{0, 1, 1, 1}));  // the last frame's states stay
    demo_player* p = bw::instance_first<demo_player>();
    EXPECT_EQ(p->_frame_current, 2);
    EXPECT_EQ(p->_fps, 59);

    ASSERT_EQ(Demo_StopPlaying(), 1);
    // 0 means that there was no override left to remove, so stopping has already taken away the
    // demo's own.
    EXPECT_EQ(Input_RemoveStateOverride(INPUT_CONFIRM), 0);
    EXPECT_EQ(Input_RemoveStateOverride(INPUT_DOWN), 0);
    EXPECT_EQ(Input_GetState(INPUT_MENU), INPUT_STATE_HELD);
}

TEST_F(DemoTest, APressInTheLastFrameKeepsReportingUntilStoppedAndPauseHoldsTheDemo) {
    store({1, 0, 0, 0, 1, INPUT_CONFIRM, 1, 0, 0, 0, 60, 2});
    ASSERT_EQ(Demo_StartPlaying(), 1);
    // Paused before the first frame has run, so the single record must still be unused three
    // frames later.
    ASSERT_EQ(Demo_PausePlaying(), 1);
    frames(3);
    EXPECT_EQ(bw::instance_first<demo_player>()->_frame_current, 0);
    EXPECT_EQ(Demo_IsPlayingPaused(), 1);
    ASSERT_EQ(Demo_ResumePlaying(), 1);
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_TRUE(Input_IsPressed(INPUT_CONFIRM)) << "frame " << i;
    }
    Demo_StopPlaying();
    // The override is gone after the stop and no key is down, so a fresh frame reads the real,
    // idle state.
    frame();
    EXPECT_FALSE(Input_IsPressed(INPUT_CONFIRM));
}

TEST_F(DemoTest, RoundTripReplaysWhatWasRecorded) {
    Demo_AddInput(INPUT_RIGHT);
    Demo_StartRecording();
    const std::vector<std::vector<bw::InputEvent>> script{
        {{bw::InputKind::KeyDown, bw::vk::right}}, {}, {{bw::InputKind::KeyUp, bw::vk::right}}, {}};
    std::vector<int> live, replay;
    for (const auto& ev : script) {
        frame(ev);
        live.push_back(Input_GetState(INPUT_RIGHT));
    }
    Demo_StopRecording();
    // No key events are sent during the replay, so the states read below can come from the
    // overrides alone.
    Demo_StartPlaying();
    for (size_t i = 0; i < script.size(); ++i) {
        frame();
        replay.push_back(Input_GetState(INPUT_RIGHT));
    }
    EXPECT_EQ(replay, live);
}

TEST_F(DemoTest, MissingOrMalformedDataPlaysNothingOrOnlyWholeFrames) {
    struct Case {
        const char* name;
        std::string data;
        bool plays;
        const char* line;
    };
    // The header claims 9 frames for one input, which makes two bytes a record. After the header
    // come 60, 2 and a lone 60: one whole frame and half of another, which is dropped.
    const std::string truncated = bw::base64_encode(std::vector<uint8_t>{0, 0, 0, 0, 1, 4, 9, 0, 0, 0, 60, 2, 60});
    const Case cases[] = {
        {"missing", "", false, nullptr},
        {"not base64", "@@@", false, "not valid Base64"},
        {"short header", bw::base64_encode(std::vector<uint8_t>{1, 2, 3}), false, "too short"},
        {"ids cut off", bw::base64_encode(std::vector<uint8_t>{0, 0, 0, 0, 5, 1, 2, 0, 0}), false, "too short"},
        {"frames cut off", truncated, true, "holds 1 of its 9 frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages of the previous case are cleared, otherwise they could satisfy the search in
        // this one.
        sink.lines.clear();
        Flag_Set(FLAG_TYPE_DEMO, FLAG_DEMO_DATA, c.data);
        // Starting returns 1 even for data that cannot be played; Demo_IsPlaying() tells whether a
        // demo really runs.
        EXPECT_EQ(Demo_StartPlaying(), 1);
        EXPECT_EQ(Demo_IsPlaying(), c.plays);
        if (c.line) {
            EXPECT_TRUE(logged(c.line));
        }
        frames(3);
        if (c.plays) {
            // Three frames have passed, but the position stops at 1, the number of whole frames
            // found, and not at the 9 claimed.
            EXPECT_EQ(bw::instance_first<demo_player>()->_frame_current, 1);
        }
        Demo_StopPlaying();
    }
}
