// The camera: view position, zoom, follow target and shake; and the shared shake step.
#include <algorithm>
#include <cmath>

#include "presentation/screen_services.h"
#include "presentation/shake_step.h"
#include "runtime/api.h"
#include "runtime/random.h"
#include "runtime/scripts.h"

BW_REGISTER(camera, bw::Instance) {
    f.add("width", &camera::width).add("height", &camera::height);
    f.add("scale_x", &camera::scale_x).add("scale_y", &camera::scale_y);
    f.add("angle", &camera::angle).add("target", &camera::target);
    f.add("shake_x", &camera::shake_x).add("shake_y", &camera::shake_y);
    f.add("shake_speed_x", &camera::shake_speed_x).add("shake_speed_y", &camera::shake_speed_y);
    f.add("shake_random_x", &camera::shake_random_x).add("shake_random_y", &camera::shake_random_y);
    f.add("shake_decrease_x", &camera::shake_decrease_x).add("shake_decrease_y", &camera::shake_decrease_y);
    f.add("_shake_pos_x", &camera::_shake_pos_x).add("_shake_pos_y", &camera::_shake_pos_y);
    f.add("_shake_time_x", &camera::_shake_time_x).add("_shake_time_y", &camera::_shake_time_y);
    f.add("_shake_positive_x", &camera::_shake_positive_x).add("_shake_positive_y", &camera::_shake_positive_y);
}

// Advances one axis by a step and returns whether it is still shaking. With amp 4, decrease 1,
// speed 0 and no randomness, successive calls set pos to 4, -3, 3, -2, 2, -1, 1, 0, and the call
// after that finds amp at 0 and comes to rest.
bool shake_step(ShakeAxis a) {
    // A finished shake goes back to the same defaults as reset(); clearing pos matters most, since
    // update_view keeps adding it to the view.
    if (a.amp <= 0) {
        a.speed = 0;
        a.decrease = 1;
        a.random = 0;
        a.time = 0;
        a.pos = 0;
        a.positive = 1;
        return false;
    }
    // Holds the current offset: speed 2 means two waiting calls after each change, so pos changes
    // on every third call.
    if (a.time > 0) {
        a.time -= 1;
        return true;
    }
    if (a.random > 0.5) {
        a.pos = bw::rng().random_range(-a.amp, a.amp);
        a.amp -= a.decrease;
    } else {
        // The amplitude shrinks only on the negative swing, so it drops once per full
        // back-and-forth; the random branch shrinks it on every new offset.
        if (a.positive > 0.5) {
            a.pos = a.amp;
        } else {
            a.amp -= a.decrease;
            a.pos = -a.amp;
        }
        a.positive = a.positive > 0.5 ? 0 : 1;
    }
    a.time = a.speed;
    return true;
}

void camera::reset() {
    x = 0;
    y = 0;
    width = 640;
    height = 480;
    scale_x = scale_y = 1;
    angle = 0;
    target = bw::kNoone;
    shake_x = shake_y = 0;
    shake_speed_x = shake_speed_y = 0;
    shake_random_x = shake_random_y = 0;
    shake_decrease_x = shake_decrease_y = 1;
    _shake_pos_x = _shake_pos_y = 0;
    _shake_time_x = _shake_time_y = 0;
    _shake_positive_x = _shake_positive_y = 1;
    jolted_ = false;
}

// Moves the camera while remembering where it rests, separately for x and y. From x = 100, jolts
// to 105 and then 97 keep rest_x_ at 100, because x still equals the last jolt_x_; if other code
// sets x to 200 in between, the next jolt records 200.
void camera::jolt_to(double jx, double jy) {
    // Someone else moved the camera since the jolt's last write: that is where it rests now.
    if (!jolted_ || x != jolt_x_) rest_x_ = x;
    if (!jolted_ || y != jolt_y_) rest_y_ = y;
    x = jolt_x_ = jx;
    y = jolt_y_ = jy;
    jolted_ = true;
}

// Ends at the origin rather than at the remembered rest position; with jolted_ cleared, the next
// jolt_to records a new one.
void camera::jolt_end() {
    x = y = 0;
    jolted_ = false;
}

// In calm mode a jolted axis reads as its rest position, but only while the jolt's own value still
// stands in x.
double camera::drawn_x() const { return Screen_Calm() && jolted_ && x == jolt_x_ ? rest_x_ : x; }
double camera::drawn_y() const { return Screen_Calm() && jolted_ && y == jolt_y_ ? rest_y_ : y; }

void camera::on_create() {
    persistent = true;
    reset();
    update_view();
}

void camera::on_room_start() {
    reset();
    update_view();
}

void camera::on_user(int hook) {
    if (hook == 0) reset();
}

// The shake advances before update_view so that the view gets this step's offset.
void camera::on_step() {
    shake_step({shake_x, shake_speed_x, shake_random_x, shake_decrease_x, _shake_pos_x, _shake_time_x,
                _shake_positive_x});
    shake_step({shake_y, shake_speed_y, shake_random_y, shake_decrease_y, _shake_pos_y, _shake_time_y,
                _shake_positive_y});
    update_view();
}

void camera::update_view() {
    bw::View& v = bw::rt().view;
    // A zero scale counts as 1 to avoid dividing by zero. Scale 2 shows 320x240 of the room; a
    // negative scale keeps the size positive and mirrors instead.
    const double sx = scale_x == 0 ? 1 : scale_x, sy = scale_y == 0 ? 1 : scale_y;
    const double vw = std::abs(width / sx), vh = std::abs(height / sy);
    v.w = vw;
    v.h = vh;
    v.angle = angle;
    v.mirror_x = sx < 0;
    v.mirror_y = sy < 0;

    v.shake_x = v.shake_y = 0;

    bw::Instance* t = nullptr;
    const int tid = int(target);
    // A target may be an instance id or a smaller non-negative number, for which nth picks the
    // first match; negative values such as kNoone follow nothing.
    if (tid >= bw::kFirstInstanceId) t = bw::rt().find(tid);
    else if (tid >= 0) t = bw::rt().nth(tid, 0);
    if (!t) {
        v.x = x + _shake_pos_x;
        v.y = y + _shake_pos_y;
        // Records how far the view is from its resting place. With x jolted from 100 to 105 and a
        // shake offset of 3, v.x is 108 and v.shake_x is 8, so their difference is 100 again.
        if (Screen_Calm()) {
            v.shake_x = _shake_pos_x + x - drawn_x();
            v.shake_y = _shake_pos_y + y - drawn_y();
        }
        return;
    }
    // Following keeps the target centred, but the view never leaves the room.
    const bw::RoomDef* rd = bw::rt().room_def(bw::rt().room());
    const double rw = rd ? rd->width : 640, rh = rd ? rd->height : 480;
    double vx = t->x - vw / 2, vy = t->y - vh / 2;
    // In a room 1000 wide with a view of 320, a target at 900 gives 740, clamped to 680. The inner
    // max keeps the upper bound from going below 0 when the room is smaller than the view.
    vx = std::clamp(vx, 0.0, std::max(0.0, rw - vw));
    vy = std::clamp(vy, 0.0, std::max(0.0, rh - vh));
    // Written back to x and y so that the view stays put if the target disappears.
    v.x = x = vx;
    v.y = y = vy;
}

// Replaces any running shake. Zeroed timers make the first offset appear on the camera's next
// step, and zero amplitudes stop the shake there. Returns 0 when there is no camera.
int Camera_Shake(double amp_x, double amp_y, double speed_x, double speed_y, double random_x, double random_y,
                 double decrease_x, double decrease_y) {
    camera* c = bw::instance_first<camera>();
    if (!c) return 0;
    c->shake_x = amp_x;
    c->shake_y = amp_y;
    c->shake_speed_x = speed_x;
    c->shake_speed_y = speed_y;
    c->shake_random_x = random_x;
    c->shake_random_y = random_y;
    c->shake_decrease_x = decrease_x;
    c->shake_decrease_y = decrease_y;
    c->_shake_pos_x = c->_shake_pos_y = 0;
    c->_shake_time_x = c->_shake_time_y = 0;
    c->_shake_positive_x = c->_shake_positive_y = 1;
    return 1;
}

BW_SCRIPT_FN(Camera_Shake, [](std::span<const bw::value> a) -> bw::value {
    auto n = [&](size_t i, double d) { return i < a.size() ? a[i].num() : d; };
    return Camera_Shake(n(0, 0), n(1, 0), n(2, 0), n(3, 0), n(4, 0), n(5, 0), n(6, 1), n(7, 1));
});
