#pragma once
// The boss's own bullet and screen pieces the turns build from: the orbiting bone with its
// colour rules, the sight-line eye, the circular board, the grabbing hands, the screen slide,
// the wave, the rising lines and the spark. The black cover `hei` lives in boss/hei.h.
#include <memory>
#include <vector>

#include "battle/battle_bullet.h"
#include "boss/hei.h"
#include "gfx/image.h"
#include "gfx/kept_image.h"
#include "runtime/object.h"

inline constexpr int VESK_BONE_MODE_ORBIT = 3;
inline constexpr int VESK_BONE_WHITE = 0, VESK_BONE_BLUE = 1, VESK_BONE_ORANGE = 2, VESK_BONE_GRAY = 3;

// The boss bone, registered under the type name "battle_bone" (the framework's abstract bone base
// holds that C++ name). Drawn as spr_bone into the board surface; its vertical scale is its length.
class vesk_bone : public battle_bullet {
public:
    double mode = 0;     // 3 = orbit, else plain motion
    double mode2 = 0;    // colour and hurt rule (VESK_BONE_*)
    double jdsudu = 0;   // degrees added to the angle per frame
    double jd = 0;       // orbit phase, radians
    double xzsd = 0;     // orbit phase per frame
    double xfw = 0, yfw = 0;  // orbit radii
    double fwsudu = 0;   // radius shrink per frame
    double xx = 320, yy = 320;  // orbit centre
    double id2 = 0;      // group tag for the turns
    double awa = 0;      // 0 white, 1 soul moved last frame, 2 soul stood still

    vesk_bone();
    void on_create() override;
    void on_step() override;
    void on_end_step() override;
    void on_draw() override;
    void on_user(int hook) override;

    // Whether a hit under this bone's rule hurts now.
    bool hurts() const;
    static unsigned colour_of(double mode2);
};

// A fan of `fw` sight lines, 1 degree apart from angle `jd` (radians); touching one drains the gauge.
class battle_eye : public bw::Instance {
public:
    double fw = 360;
    double jd = 0;
    double jdsd = 0;
    double id2 = 0;

    battle_eye();
    void on_step() override;
    void on_draw() override;
    // True when a line touches the hit proxy (the draw handler then drains the gauge).
    bool lines_touch_proxy() const;
    void drain();
};

// The round board: hides the square board and shows the board surface inside an ellipse.
// Tweening `bx` 0 -> 1 grows the square back out; at exactly 1 it removes itself.
class battle_board_yuan : public bw::Instance {
public:
    double xx = 320, yy = 320;
    double xfw = 50, yfw = 50;
    double bx = 0;
    double time = 90;  // kept for the by-name table; nothing reads it
    bw::gfx::KeptImage bm;

    battle_board_yuan();
    void on_create() override;
    void on_alarm(int timer) override;
    void on_step() override;
    void on_draw() override;
    void on_destroy() override;
    void on_cleanup() override;

    // Whether a point of the room lies in the visible shape (ellipse + 5 px, plus the square part).
    bool in_mask(double px, double py) const;
};

// Grabbing hand: catches the soul, stops it, drags it, kills it on the board floor. A bullet, so
// its arm runs the bullet protocol (standard hurt) and the turn end removes it.
class battle_shou : public battle_bullet {
public:
    double obj = -1;  // the hit proxy type
    double _closed = 0;
    double _last_x = 0, _last_y = 0;  // where the hand stood at the end of the last frame

    battle_shou();
    void on_create() override;
    void on_step() override;
    void on_end_step() override;
    void on_draw() override;
    void on_user(int hook) override;

protected:
    virtual bool drags_any_soul() const { return true; }
    virtual bool frees_blue_soul() const { return true; }
};

// The same hand that drags only a red soul and leaves a blue soul's gravity alone.
class battle_shou2 : public battle_shou {
protected:
    bool drags_any_soul() const override { return false; }
    bool frees_blue_soul() const override { return false; }
};

// The screen image shifted by (xx, yy), wrapping around.
class texiao_pm : public bw::Instance {
public:
    double xx = 0, yy = 0;
    bw::gfx::KeptImage bm;

    texiao_pm();
    void on_create() override;
    void on_draw() override;
    void on_cleanup() override;
};

// A fading horizontal wave over the screen; `fd` falls by 0.25 per frame.
class texiao_sbw : public bw::Instance {
public:
    double fd = 10;
    double time = 0;
    double al = 0;

    void on_draw() override;
};

// Up to 30 white lines drifting upward across the screen.
class walar : public bw::Instance {
public:
    struct Line {
        double x1, y1, x2, y2;
        double width, alpha, speed;
        double GetX(int end) const { return end ? x2 : x1; }
        double GetY(int end) const { return end ? y2 : y1; }
    };
    std::vector<Line> lines;

    void on_draw() override;
};

// A spark that spreads and fades over 20 frames.
class jxtexiao : public bw::Instance {
public:
    void on_step() override;
};
