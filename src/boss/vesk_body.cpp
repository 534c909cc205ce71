/*
 * Draws the boss as leg, torso and head, and keeps the upper two attached to the leg. The head
 * does the placing for both: its follow() reads the leg and the torso's offsets, then writes its
 * own position and the torso's. It is driven by the head's step until timer 0 first runs, and by
 * that timer afterwards. The portrait at the end is separate and only fills the tables its base
 * class uses.
 */
#include "boss/vesk_body.h"

#include <cmath>
#include <string>

#include "gfx/canvas.h"
#include "presentation/anim.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"

const bw::SpriteName kSprFaceVesk[VESK_FACE_EXPRESSIONS] = {
    bw::SpriteName("spr_face_vesk_0"), bw::SpriteName("spr_face_vesk_1"), bw::SpriteName("spr_face_vesk_2"),
    bw::SpriteName("spr_face_vesk_3"), bw::SpriteName("spr_face_vesk_4"), bw::SpriteName("spr_face_vesk_5")};

// Sprites known here by name, checked at start-up.
namespace {
const bw::SpriteName kSprVeskBody("spr_vesk_body");
const bw::SpriteName kSprVeskBody2("spr_vesk_body2");
const bw::SpriteName kSprVeskHead("spr_vesk_head");
const bw::SpriteName kSprVeskHead2("spr_vesk_head2");
const bw::SpriteName kSprVeskLeg("spr_vesk_leg");
}  // namespace

BW_REGISTER(vesk_leg, bw::Instance) {}
BW_REGISTER(vesk_body, bw::Instance) {
    f.add("xx", &vesk_body::xx).add("yy", &vesk_body::yy);
    f.add("sstime", &vesk_body::sstime).add("ss", &vesk_body::ss).add("qwq", &vesk_body::qwq);
}
BW_REGISTER(vesk_head, bw::Instance) { f.add("jd", &vesk_head::jd).add("tired", &vesk_head::tired); }
BW_REGISTER(face_vesk, face) {}

namespace {

// The art is drawn at half size; every piece shows at scale 2.
void body_part_setup(bw::Instance& i, const bw::SpriteName& sprite) {
    i.sprite_index = sprite.id();
    // Frames do not advance by themselves, so the head keeps its expression until image_index is
    // set.
    i.image_speed = 0;
    i.image_xscale = i.image_yscale = 2;
}

void draw_over(const bw::Instance& i, int sprite, int frame) {
    const bw::gfx::Sprite* s = bw::Assets::get().sprite(sprite);
    // An empty sprite has to be refused here, because the frame is wrapped by the frame count
    // below.
    if (!s || s->frame_count() == 0) return;
    bw::rt().canvas().draw_sprite(*s, frame % s->frame_count(), i.x, i.y, i.image_xscale, i.image_yscale,
                                  i.image_angle, uint32_t(i.image_blend), i.image_alpha);
}

}  // namespace

void vesk_leg::on_create() { body_part_setup(*this, kSprVeskLeg); }

void vesk_leg::on_alarm(int timer) {
    if (timer == 0) Anim_New(id, "x", ANIM_TWEEN_LINEAR, ANIM_EASE_OUT, x, -70, 15);
}

void vesk_body::on_create() { body_part_setup(*this, kSprVeskBody); }

void vesk_body::on_draw() {
    draw_self();
    draw_over(*this, kSprVeskBody2.id(), 0);
}

void vesk_head::on_create() { body_part_setup(*this, kSprVeskHead); }

void vesk_head::follow() {
    vesk_leg* leg = bw::instance_first<vesk_leg>();
    vesk_body* body = bw::instance_first<vesk_body>();
    if (!leg || !body) return;
    // jd is in radians, so the bob stays within 1 pixel either way. The head adds it to a torso
    // height that already contains the previous bob, so it swings about twice as far.
    const double bob = std::cos(jd);
    // The head reads the torso's height before the torso takes this frame's.
    x = leg->x + body->xx;
    y = bob + body->y - 53 + body->yy;
    body->x = leg->x + body->xx;
    body->y = bob + leg->y - 44 + body->yy;
}

void vesk_head::on_step() {
    // Once the timer has raised jd above 0 this stops, which leaves the timer as the one caller of
    // follow().
    if (jd == 0) follow();
}

void vesk_head::on_alarm(int timer) {
    if (timer != 0) return;
    // Re-arms itself so that the bob goes on. With 0.03 added per run, a full cycle takes about
    // 209 runs.
    alarm[0] = 1;
    follow();
    jd += 0.03;
}

void vesk_head::on_draw() {
    draw_self();
    // tired counts from 1 and frames from 0: 1 draws frame 0, 2 draws frame 1.
    if (tired > 0) draw_over(*this, kSprVeskHead2.id(), int(tired) - 1);
}

void face_vesk::on_create() {
    face::on_create();
    idle_sprite.assign(VESK_FACE_EXPRESSIONS, -1);
    idle_image.assign(VESK_FACE_EXPRESSIONS, 0);
    idle_speed.assign(VESK_FACE_EXPRESSIONS, 0);
    talk_image.assign(VESK_FACE_EXPRESSIONS, 0);
    talk_speed.assign(VESK_FACE_EXPRESSIONS, 0.7);
    for (int e = 0; e < VESK_FACE_EXPRESSIONS; ++e) idle_sprite[size_t(e)] = kSprFaceVesk[e].id();
    // Copied after the loop, or the talk table would keep the -1 placeholders. Idle and talk share
    // sprites and differ in speed, 0 against 0.7.
    talk_sprite = idle_sprite;
}
