/*
 * Turns queued caption texts into typer instances and keeps a box sized around them. CC_Add only
 * fills the queue. The next step creates the typers, counts them down, moves expired ones to a
 * second pair of lists for fading, and lays out the rest upwards from _y. The paired text/time and
 * id/time containers share indexes, so they must be pushed and erased together. Drawing only reads
 * the box fields that the step and its animations have set.
 */
#include "presentation/anim.h"
#include "presentation/closed_captions.h"

#include <algorithm>
#include <array>

#include "gfx/canvas.h"
#include "presentation/screen_services.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/scripts.h"

// The step passes "_up" and "_alpha" to Anim_Create as names, so the names registered here and the
// strings there must stay the same.
BW_REGISTER(closed_captions, bw::Instance) {
    f.add("_x", &closed_captions::_x).add("_y", &closed_captions::_y);
    f.add("_up", &closed_captions::_up).add("_down", &closed_captions::_down);
    f.add("_left", &closed_captions::_left).add("_right", &closed_captions::_right);
    f.add("_color", &closed_captions::_color).add("_alpha", &closed_captions::_alpha);
    f.add("_alpha_base", &closed_captions::_alpha_base).add("_showed", &closed_captions::_showed);
    f.add("_up_previous", &closed_captions::_up_previous);
}

namespace {

constexpr double kLinear = 0, kCubic = 3, kEaseOut = 1;
constexpr int kTypeNow = 15;

// Typers are reached by id and field name, so captions depend only on the typer's public fields.
bw::Instance* typer(int id) { return bw::rt().find(id); }

// A missing instance or field reads as 0, so a typer that has vanished adds no height.
double num_field(bw::Instance* i, const char* name) {
    bw::value v;
    return i && i->get_field(name, v) ? v.num() : 0;
}

}  // namespace

void closed_captions::on_create() {
    persistent = true;
    depth = -100;
}

void closed_captions::on_step() {
    // 1. New captions.
    const bw::ObjectType* tt = bw::TypeRegistry::get().find(bw::type_id<text_typer>());
    while (!_queue_text.empty()) {
        const std::string text = _queue_text.front();
        const double duration = _queue_duration.front();
        // Both queues are popped before the typer is created, so they stay paired even when
        // creation fails and the caption is dropped.
        _queue_text.pop_front();
        _queue_duration.pop_front();
        bw::Instance* t = tt ? bw::rt().create(tt->id, 0, 0, 0) : nullptr;
        if (!t) continue;
        t->set_field("text", "{instant true}{alpha 1}{gui true}{scale 2}{depth -200}" + text + "&");
        // The text must be set before this event, and the event must run before the layout below
        // reads "height" in the same step.
        t->on_user(kTypeNow);
        t->set_field("override_alpha_enabled", 1);
        t->set_field("override_alpha", 0);
        Anim_Destroy(t->id, "override_alpha");
        // Opacity goes from 0 by +1 over 10 frames after a delay of 5. It is set to 0 above so
        // nothing shows during that delay.
        Anim_Create(t->id, "override_alpha", kLinear, 0, 0, 1, 10, 5);
        _list_inst.push_back(t->id);
        // The countdown below already includes this caption, so a duration of 60 stands at 59 when
        // its first step ends.
        _list_time.push_back(duration);
    }

    // 2. Countdown.
    for (size_t i = 0; i < _list_inst.size(); ++i)
        _list_time[i] = typer(_list_inst[i]) ? std::max(0.0, _list_time[i] - 1) : 0;

    // 3. Expiry, strictly in order of arrival.
    while (!_list_inst.empty() && _list_time.front() <= 0) {
        // Only the front is tested: with times 5 and 0 the second caption waits for the first. A
        // vanished typer was given time 0 above and leaves without a fade.
        const int id = _list_inst.front();
        _list_inst.erase(_list_inst.begin());
        _list_time.erase(_list_time.begin());
        if (typer(id)) {
            Anim_Destroy(id, "override_alpha");
            Anim_Create(id, "override_alpha", kLinear, 0, 1, -1, 10);
            _list_destroy_inst.push_back(id);
            // This matches the 10 frames of the fade-out started above, so the typer is not
            // destroyed before it has faded.
            _list_destroy_time.push_back(10);
        }
    }

    // 4. Area height.
    double h = 0;
    for (int id : _list_inst) h += num_field(typer(id), "height");
    // The comparison uses the last target height, not _up, which is still moving during an
    // animation. Comparing with _up would restart the animation at every step.
    if (h != _up_previous) {
        Anim_Destroy(id, "_up");
        // Starting from the current _up avoids a jump when a change interrupts an earlier one.
        // Growth begins at once, while shrinking waits 10 frames for the expired text to fade.
        Anim_Create(id, "_up", kCubic, kEaseOut, _up, h - _up, 10, h < _up_previous ? 10 : 0);
        _up_previous = h;
    }

    // 5. Layout: the newest caption sits on the bottom line from the start.
    double run_y = _y - std::min(_up, h);
    for (size_t i = 0; i < _list_inst.size(); ++i) {
        bw::Instance* t = typer(_list_inst[i]);
        if (!t) continue;
        const double th = num_field(t, "height");
        t->x = _x - _left;
        // With _y 400, two captions of height 30 and _up still at 30, both sit at 370. As _up
        // grows to 60 the older one rises to 340.
        t->y = i + 1 == _list_inst.size() ? _y - th : run_y;
        run_y += th;
    }

    // 6. Fading captions.
    for (size_t i = 0; i < _list_destroy_inst.size();) {
        bw::Instance* t = typer(_list_destroy_inst[i]);
        if (t && _list_destroy_time[i] <= 0) {
            bw::instance_destroy(t);
            // Clearing the pointer lets the erase below serve both typers destroyed here and those
            // already gone.
            t = nullptr;
        } else if (t) {
            _list_destroy_time[i] -= 1;
        }
        if (!t) {
            // The index stays put after an erase because the next entry moves into this slot.
            _list_destroy_inst.erase(_list_destroy_inst.begin() + long(i));
            _list_destroy_time.erase(_list_destroy_time.begin() + long(i));
        } else {
            ++i;
        }
    }

    // 7. Box fade.
    if (_showed <= 0.5 && !_list_inst.empty()) {
        // _showed records which way the box last faded, so each fade starts once, when the list
        // becomes filled or empty, and not at every step.
        _showed = 1;
        Anim_Destroy(id, "_alpha");
        Anim_Create(id, "_alpha", kLinear, 0, 0, 1, 10);
    } else if (_showed > 0.5 && _list_inst.empty()) {
        _showed = 0;
        Anim_Destroy(id, "_alpha");
        Anim_Create(id, "_alpha", kLinear, 0, 1, -1, 10, 5);
    }
}

void closed_captions::on_draw_gui() {
    const double a = _alpha_base * _alpha;
    if (a <= 0) return;
    bw::gfx::Canvas& c = bw::rt().canvas();
    const bw::gfx::Sprite* corner = bw::Assets::get().sprite(bw::Assets::get().sprite_id("spr_closed_captions_corner"));
    // Without the sprite both sizes are 0, and rect then skips the four edge strips.
    const double cw = corner ? corner->width : 0, ch = corner ? corner->height : 0;
    const double l = _x - _left, t = _y - _up, w = _left + _right, h = _up + _down;
    c.set_colour(uint32_t(_color));
    c.set_alpha(a);
    // Rectangles take inclusive corners: size w covers l .. l + w - 1.
    auto rect = [&c](double x, double y, double rw, double rh) {
        if (rw > 0 && rh > 0) c.draw_rectangle(x, y, x + rw - 1, y + rh - 1);
    };
    // The centre and the four strips meet without overlapping, since overlapping translucent areas
    // would look darker. The sprites fill the corner gaps.
    rect(l, t, w, h);
    rect(l - cw, t, cw, h);
    rect(_x + _right, t, cw, h);
    rect(l, t - ch, w, ch);
    rect(l, _y + _down, w, ch);
    if (corner && !corner->frames.empty()) {
        const uint32_t col = uint32_t(_color);
        c.draw_sprite(*corner, 0, l - cw, t - ch, 1, 1, 0, col, a);
        // A scale of -1 flips the sprite back over its anchor, so mirrored corners are anchored
        // one corner size further out.
        c.draw_sprite(*corner, 0, l - cw, _y + _down + ch, 1, -1, 0, col, a);
        c.draw_sprite(*corner, 0, _x + _right + cw, t - ch, -1, 1, 0, col, a);
        c.draw_sprite(*corner, 0, _x + _right + cw, _y + _down + ch, -1, -1, 0, col, a);
    }
    // Colour and alpha belong to the shared canvas, so they are put back for whatever draws next.
    c.set_colour(0xFFFFFF);
    c.set_alpha(1);
}

void closed_captions::on_game_end() {
    _queue_text.clear();
    _queue_duration.clear();
    _list_inst.clear();
    _list_time.clear();
    _list_destroy_inst.clear();
    _list_destroy_time.clear();
}

int CC_Add(const std::string& text, double duration) {
    closed_captions* cc = bw::instance_first<closed_captions>();
    // Without a captions object the text is not kept for later, and the caller gets 0.
    if (!cc) return 0;
    cc->_queue_text.push_back(text);
    cc->_queue_duration.push_back(duration);
    return 1;
}

BW_SCRIPT_FN(CC_Add, [](std::span<const bw::value> a) -> bw::value {
    // A number passed by a script is shown as text, and a missing duration becomes 60 frames.
    const std::string text = a.empty() ? std::string() : a[0].is_string() ? a[0].str() : a[0].to_string();
    return CC_Add(text, a.size() > 1 ? a[1].num() : 60);
});
