#pragma once
// The final turn: three objects in a chain, each a long scripted sequence locked to its own
// music track. battle_turn_8 (speech and pendulum) hands over to battle_turn_8_1 (the red sea),
// which hands over to battle_turn_8_2 (the last phase and the ending). None ends the battle turn.
#include <array>

#include "boss/turn_kit.h"

class hei;

namespace bw::gfx { class Canvas; }

namespace final_turn {
constexpr int kSeaColumns = 640, kSeaBottom = 480;
// The red sea as columns two pixels wide, column x from top[x] down to kSeaBottom, opaque in the
// draw colour, onto a kSeaColumns x kSeaBottom target with the identity transform and plain
// blending; drawn as rows, each pixel once, the same picture the columns give.
void draw_sea(bw::gfx::Canvas& cv, const std::array<double, kSeaColumns>& top);
}  // namespace final_turn

// Its counter waits like every turn's, but it keeps the music in step every frame and, once over,
// goes without ending the battle turn (the sea phase carries on).
class battle_turn_8 : public vesk_turn {
public:
    double awa = 0;            // zoom of the interface-layer screen copy (0 draws nothing)
    double jd = 0, jd2 = 0;    // pendulum phase and its growth
    double jd3 = 0, jd4 = 0;   // sideways drift phase and its growth
    double fw = 0;             // pendulum amplitude, degrees
    double qwq = 0;            // colour-flip lockout
    double zhong_x = 320, zhong_y = 100, zhong_tmd = 0.9, zhong_jd = 0, zhong_yy = 1;
    double zhong_a = 1.8;
    double bgm = -1;
    int b = -4, c = -4, d = -4;  // fading cover, pendulum rod, steady cover

    void on_create() override;
    void on_step() override;
    void on_alarm(int timer) override;
    void on_draw() override;
    void on_draw_gui() override;

    void at_frame(int frame) override;
    void swing();

protected:
    void prepare() override;
    void start() override;
};

class battle_turn_8_1 : public bw::Instance {
public:
    double time = 0, ok = 0;
    double awa = 0, jd = 0, fw = 0;
    double qwq = 0;            // stillness counter of the trident watch
    double bgm = -1;
    double xhg = 50;           // sea level offset
    int xy = -4;               // rain spawner
    double _last_soul_x = 0;

    void on_create() override;
    void on_step() override;
    void on_alarm(int timer) override;
    void on_draw() override;

    void at_frame(int frame);
    void watch_stillness();
    void centre_zoom();
    bool _zooming = false;
    // The sea's surface height at the last column drawn.
    double sea_top = 480;
};

class battle_turn_8_2 : public bw::Instance {
public:
    struct RisingLine { double x, y, length, speed; };

    double time = 0, ok = 0;
    double awa = 0;            // camera sway phase
    double jd = 0;             // cannon ring phase
    double qwq = 0;            // bone-stream phase
    double row = 0;            // row of the last side cannon
    double bgm = -1;
    double fw = 0;
    std::array<RisingLine, 24> lines{};

    void on_create() override;
    void on_step() override;
    void on_alarm(int timer) override;
    void on_draw() override;
    void on_draw_gui() override;

    void at_frame(int frame);
    void clamp_soul();
    // Set while a developer jump runs the rows before its frame: nothing is written, nothing restarts.
    bool replaying = false;
    void side_cannon();
    void cannon_ring();
};

// The row a side cannon takes after `previous`: 1..15, never `previous` itself.
int Turn8_NextRow(int previous);
// The four bone walls, as the sea phase brings them back.
void Turn8_CreateBoneWalls();
// What the sea phase leaves at its frame 5580 (the full-width board, the boss gone, the covers,
// the hidden buttons, the turned view and the frozen soul), then the last phase created as the
// sea phase creates it; with `sea_track` the sea's track rings out its last quarter second.
battle_turn_8_2* Turn8_LastPhaseStart(bool sea_track);
// Sets the cleared flag of difficulty `difficulty` and rewrites "dravikndtg.sav"; false when the
// file could not be written.
bool Turn8_RecordCleared(double difficulty);
// Where the soul may stand inside the board during the last phase.
void Turn8_ClampToBoard(double& sx, double& sy);
// Console: jumps to the last phase at counted frame `at` (only inside a battle); 1 when it did.
double Vesk_DebugFinalPhase(double at);
