#pragma once
// The title screen: title art, key hints, the settings panel with notes and credits. The four
// small save files it reads and writes are kept by core/fight_globals.h.
#include <cstdint>
#include <string>

#include "runtime/object.h"

class logo : public bw::Instance {
public:
    double _hint = 0;
    double start = 0;
    double set = 0;  // 0 closed, 1 settings, 2 notes, 3 credits
    double xx = 0, yy = 0, yyy = -20, yyyy = 520;
    double xz1 = 0, xz2 = 0, xz3 = 0, xz4 = 0, xz5 = 0;
    double bm = -1;

    void on_create() override;
    void on_step() override;
    void on_alarm(int timer) override;
    void on_room_end() override;
    void on_draw() override;
    void on_draw_gui() override;  // the notice about flashing lights, over everything

    bool notice_shown() const { return notice_; }

private:
    bool notice_ = false;
};

// Where the notice about flashing lights stands: its white frame's outer edge and width.
inline constexpr int kNoticeLeft = 30, kNoticeTop = 408, kNoticeRight = 609, kNoticeBottom = 477, kNoticeFrame = 2;

// The top colour of the fade to white the title panel draws difficulty 0..2's name in.
uint32_t Logo_DifficultyColour(int nd);

// A counter as the panel shows it: whole, 0 to 999999, larger ones as "999999+".
std::string Logo_CounterText(double n);
