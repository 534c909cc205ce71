#pragma once
// Demo recording and playback: a per-frame record of chosen logical inputs and the random seed,
// kept Base64-encoded in FLAG_DEMO_DATA and replayed through the input overrides.
//
// Buffer layout (unsigned, little-endian): seed u32, N u8, N input ids u8, F u32, then F frame
// records of 1 + N bytes: the measured frame rate, then each input's state 0..3.
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/buffer.h"
#include "runtime/object.h"

// The input ids to record, in the order they were added; null outside Init..Uninit.
extern std::unique_ptr<std::vector<int>> _demo_input_list;

int Demo_Init();
int Demo_Uninit();
int Demo_AddInput(double input);
int Demo_RemoveInput(double input);
int Demo_ClearInput();
int Demo_GetInputNumber();
int Demo_GetInput(double pos);  // -1 outside 0..length-1

int Demo_StartRecording();
int Demo_PauseRecording();
int Demo_ResumeRecording();
int Demo_StopRecording();
bool Demo_IsRecording();
double Demo_IsRecordingPaused();

// The demo buffer of a recording: header (seed, the ids, the frame count) and its frame records.
std::vector<uint8_t> Demo_Pack(uint32_t seed, const std::vector<int>& ids, uint32_t frames, const bw::byte_buffer& records);

int Demo_StartPlaying();
int Demo_PausePlaying();
int Demo_ResumePlaying();
int Demo_StopPlaying();
bool Demo_IsPlaying();
double Demo_IsPlayingPaused();

class demo_recorder : public bw::Instance {
public:
    bw::byte_buffer _buffer;  // frame records only; the header is built on stop
    double _frame_number = 0, _paused = 0, _seed = 0, _icon_show_tick = 0;

    void on_create() override;
    void on_begin_step() override;
    void on_step() override;
    void on_destroy() override;
    void on_game_end() override;
    void on_draw() override {}
    void on_draw_gui() override;

private:
    bool ended_ = false;  // game end frees without storing
};

class demo_player : public bw::Instance {
public:
    bw::byte_buffer _buffer;
    double _seed = 0, _input_number = 0;
    std::vector<int> _input_list;
    double _frame_number = 0, _frame_current = 0, _paused = 0, _fps = 0, _icon_show_tick = 0;

    void on_create() override;
    void on_begin_step() override;
    void on_step() override;
    void on_destroy() override;
    void on_game_end() override;
    void on_draw() override {}
    void on_draw_gui() override;
};
