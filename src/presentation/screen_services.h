#pragma once
// Screen-wide services: the camera that owns the room view, the fader, the border that frames
// the finished image, field and camera shakers, the full-screen blur and the room markers.
#include <string>

#include "gfx/image.h"
#include "gfx/kept_image.h"
#include "runtime/object.h"
#include "runtime/value.h"

// The room view: position, zoom, angle, follow target and a decaying shake per axis.
class camera : public bw::Instance {
public:
    double width = 640, height = 480;
    double scale_x = 1, scale_y = 1;
    double angle = 0;
    double target = bw::kNoone;
    double shake_x = 0, shake_y = 0;
    double shake_speed_x = 0, shake_speed_y = 0;
    double shake_random_x = 0, shake_random_y = 0;
    double shake_decrease_x = 1, shake_decrease_y = 1;
    double _shake_pos_x = 0, _shake_pos_y = 0;
    double _shake_time_x = 0, _shake_time_y = 0;
    double _shake_positive_x = 1, _shake_positive_y = 1;

    void on_create() override;
    void on_step() override;
    void on_room_start() override;
    void on_user(int hook) override;  // hook 0: reset
    void on_draw() override {}

    void reset();
    void update_view();
    // A jolt moves the view by writing x and y; the camera keeps what x and y were before it,
    // so a steady picture can leave the jolt out while the game still sees the same numbers.
    void jolt_to(double jx, double jy);
    void jolt_end();
    // x and y as the picture uses them: without the jolt while effects are calm.
    double drawn_x() const;
    double drawn_y() const;

private:
    bool jolted_ = false;
    double jolt_x_ = 0, jolt_y_ = 0;  // what the jolt last wrote
    double rest_x_ = 0, rest_y_ = 0;  // x and y before the jolt first wrote them
};

// A full-screen colour at a tweened alpha.
class fader : public bw::Instance {
public:
    double color = 0;
    double alpha = 0;
    void on_create() override;
    void on_draw() override {}
    void on_draw_gui() override;
};

// Draws the finished game image into the window, letterboxed or inside a border picture.
class border : public bw::Instance {
public:
    double _enabled = 0;
    double _sprite = -1;
    double _sprite_previous = -1;
    double _alpha = 1;

    void on_create() override;
    void on_step() override;
    void on_draw() override {}
    void on_draw_gui() override;

    // The composed window frame while the border is on (960 x 540 canvas).
    const bw::gfx::Image& frame() const { return frame_; }

private:
    bw::gfx::Image frame_;
};

// Shakes one numeric field of an instance (or of every instance of a type).
class shaker : public bw::Instance {
public:
    double target = bw::kNoone;
    std::string var_name;
    double shake_distance = 0, shake_speed = 0, shake_random = 0, shake_decrease = 1;
    double _shake_base = 0;
    bool _shake_base_set = false;
    double _shake_pos = 0, _shake_time = 0, _shake_positive = 1;

    void on_step() override;
    void on_draw() override {}
};

// A short jolt of the view together with a full-screen blur.
class camera_shaker : public bw::Instance {
public:
    double intensity = 10;
    void on_create() override;
    void on_step() override;
    void on_draw() override {}
};

// A fading blurred copy of the game image over everything; only the newest one is kept.
class BLUR_SHADER : public bw::Instance {
public:
    double var_blur_amount = 0.8;
    double resolution_w = 640, resolution_h = 480;

    void on_create() override;
    void on_alarm(int timer) override;
    void on_draw() override {}
    void on_draw_end() override;  // blurs the world layer's picture
    void on_draw_gui() override;  // shows it over the interface layer
    void on_cleanup() override;

private:
    bw::gfx::KeptImage out_;  // this frame's blur
    bool ready_ = false;
};

// Room markers; each acts one frame after the room starts, after the camera's reset.
class hint_bgm : public bw::Instance {
public:
    double bgm_slot = 0, bgm = -1, pitch = 1;
    void on_create() override;
    void on_alarm(int timer) override;
    void on_draw() override {}
};
class hint_landmark : public bw::Instance {
public:
    double landmark_id = -1;
    void on_draw() override {}
};
class hint_border : public bw::Instance {
public:
    double sprite = -1;
    void on_create() override;
    void on_alarm(int timer) override;
    void on_draw() override {}
};
class hint_half_size : public bw::Instance {
public:
    void on_create() override;
    void on_alarm(int timer) override;
    void on_draw() override {}
};

// Calm effects: the picture stays steady through shakes, a jolt dims briefly instead of blurring,
// and beams and bright covers keep their changes of brightness under the flash limits. Only
// pixels change: game state, random draws and timing stay the same. The query is installed by
// whoever owns the setting; without one, effects are as made.
void Screen_SetCalmQuery(bool (*query)());
bool Screen_Calm();
// The most a jolt's dim darkens the picture (the alpha of black over it, at the jolt's start).
inline constexpr double kCalmDimAlpha = 0.12;
// The brightest a calm beam, cover or line shows over black, in relative luminance: under the 0.1
// change a flash needs.
inline constexpr double kCalmMostLuminance = 0.08;

int Camera_Shake(double amp_x, double amp_y, double speed_x = 0, double speed_y = 0, double random_x = 0,
                 double random_y = 0, double decrease_x = 1, double decrease_y = 1);
int Fader_Fade(double start, double target, double time, double delay = 0);
int Border_SetEnabled(double on);
int Border_SetSprite(double sprite, double fade = 1, double time = 60);
double Border_IsEnabled();
double Border_GetSprite();

// The border picture (asset 64), drawn in code; idempotent.
void Border_MakeArt();

