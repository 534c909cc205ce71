#pragma once
// Bullets: everything that can hurt the soul. A bullet that touches the hit proxy asks the soul,
// the soul (unless invincible) runs the bullet's hit hook, and the hit hook decides the damage.
// Also the two bones drawn from parts and the four bone walls at the board's edges.
#include "runtime/object.h"

inline constexpr int BATTLE_BULLET_EVENT_SOUL_COLLISION = 0;
inline constexpr int BATTLE_BULLET_EVENT_TURN_END = 1;

inline constexpr int BATTLE_BONE_MODE_WHITE = 0;
inline constexpr int BATTLE_BONE_MODE_BLUE = 1;
inline constexpr int BATTLE_BONE_MODE_ORANGE = 2;

class battle_bullet : public bw::Instance {
public:
    int _other = bw::kNoone;  // the soul during the hit hook

    void on_create() override;
    void on_step() override;
    void on_draw() override;
    void on_user(int hook) override;

protected:
    // The base hit test: the bullet's own mask against the hit proxy.
    void test_contact();
    // Draws the bullet's sprite into the board surface.
    void draw_into_board();
};

class battle_bone : public battle_bullet {
public:
    double size = 0;
    double destroy = 1;
    double obj = -1;  // type the hit test looks for (the hit proxy)
    double cone = 0;
    double mode = BATTLE_BONE_MODE_WHITE;
    double out = 0;

    void on_create() override;
    void on_step() override {}  // bones test contact in their draw handler
    void on_draw() override;
    void on_user(int hook) override;
    // Leaving the room is judged by the bone's body, not its origin.
    void on_end_step() override;

    static unsigned colour_of(double mode);
    // The drawn body's box in room coordinates.
    void body(double& l, double& t, double& r, double& b) const;

protected:
    bool _body_outside = false;
    virtual bool horizontal() const = 0;
    void draw_parts();
    bool touches_proxy() const;
};

class battle_bone_h : public battle_bone {
public:
    battle_bone_h() { size = 50; }

protected:
    bool horizontal() const override { return true; }
};

class battle_bone_v : public battle_bone {
public:
    void on_create() override;

protected:
    bool horizontal() const override { return false; }
};

// The four bone walls share one behaviour; only the side differs.
class battle_bonewall : public battle_bullet {
public:
    double lock = 1;
    double size = 70;
    double time = 8;
    double box = 0;
    double box_color = 255;

    void on_create() override;
    void on_step() override;
    void on_alarm(int timer) override;
    void on_user(int hook) override;
    void on_draw() override;

    enum class Side { up, down, left, right };
    virtual Side side() const = 0;

    // Parked position for the board's current geometry.
    void park();
    void act(double delay, double size);
    void back();
};

class battle_bonewall_up : public battle_bonewall { public: Side side() const override { return Side::up; } };
class battle_bonewall_down : public battle_bonewall { public: Side side() const override { return Side::down; } };
class battle_bonewall_left : public battle_bonewall { public: Side side() const override { return Side::left; } };
class battle_bonewall_right : public battle_bonewall { public: Side side() const override { return Side::right; } };

// Accepts a type id or an instance id (>= 100000).
int Battle_IsBulletValid(double type_or_instance);
// Run by the soul's contact hook: the bullet's hit hook, with the soul as the other party.
int Battle_CallBulletEventSoulCollision(bw::Instance* soul, bw::Instance* bullet);
// What a hit costs: the player hurt by `shanghai` under the KR rule, the hurt sound, the soul's hurt hook.
void Battle_StandardHurt(bool sound = true);

void Battle_MakeBoneH(double x, double y, double size, double direction, double speed, double cone, double mode,
                      double out, double destroy);
void Battle_MakeBoneV(double x, double y, double size, double direction, double speed, double cone, double mode,
                      double out, double destroy);
void Battle_MakeBoneTop(double x, double size, double direction, double speed, double cone, double mode,
                        double destroy);
void Battle_MakeBoneBottom(double x, double size, double direction, double speed, double cone, double mode,
                           double destroy);
void Battle_MakeBoneLeft(double y, double size, double direction, double speed, double cone, double mode,
                         double destroy);
void Battle_MakeBoneRight(double y, double size, double direction, double speed, double cone, double mode,
                          double destroy);
void Battle_MakeBoneTwo(double x, double y, double speed, double cone, double gap, double destroy);
void Battle_MakeBoneTwoH(double x, double y, double speed, double cone, double gap, double destroy);

void Battle_BoneWallUpAct(double delay = 0, double size = 70);
void Battle_BoneWallDownAct(double delay = 0, double size = 70);
void Battle_BoneWallLeftAct(double delay = 0, double size = 70);
void Battle_BoneWallRightAct(double delay = 0, double size = 70);
void Battle_BoneWallUpBack();
void Battle_BoneWallDownBack();
void Battle_BoneWallLeftBack();
void Battle_BoneWallRightBack();

// The hit proxy's type, or -1 while none is registered.
int battle_hit_proxy_type();

// Bone marks (a setting): blue bones carry a dotted groove, orange ones a solid groove, so they
// read apart without their colours. The mark of the 8 x 20 boss bone picture (origin 4, 10), drawn
// with the bone's own transform; null for white and grey bones or while the setting is off.
namespace bw::gfx { struct Sprite; }
const bw::gfx::Sprite* Battle_BoneMarkSprite(bool blue);
bool Battle_BoneMarksOn();

