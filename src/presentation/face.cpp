/*
 * Picks a portrait's sprite, frame and speed from lists indexed by emotion, one set for idle and
 * one for talking. Creation fills the lists, each end step applies a change of emotion or talking,
 * and one of the two draw events shows the result.
 */
#include "presentation/face.h"

#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"

const bw::SpriteName kSprFacePlain("spr_face_plain");

// Types known here by name (registered in other files or layers above), checked at start-up.
namespace {
const bw::TypeName kFaceVeskType("face_vesk");
}  // namespace

BW_REGISTER(face, bw::Instance) {
    f.add("face_id", &face::face_id).add("emotion", &face::emotion).add("gui", &face::gui);
    f.add("talking", &face::talking).add("_emotion_previous", &face::_emotion_previous);
    f.add("_talking_previous", &face::_talking_previous);
}
BW_REGISTER(face_plain, face) {}

void face::on_create() {
    image_xscale = image_yscale = 2;
    sprite_index = -1;
    image_speed = 0;
}

void face::animate() {
    // _emotion_previous starts at -1, so the first pass with emotion 0 gets through and picks a
    // sprite. Editing the lists later shows nothing until emotion or talking changes.
    if (emotion == _emotion_previous && talking == _talking_previous) return;
    auto at = [this](const std::vector<double>& v) {
        double e = emotion;
        // An emotion outside the list reads as 0, and a fraction is cut off: 1.9 takes entry 1.
        return e >= 0 && e < double(v.size()) ? v[size_t(e)] : 0.0;
    };
    const bool t = talking != 0;
    sprite_index = int(at(t ? talk_sprite : idle_sprite));
    image_index = at(t ? talk_image : idle_image);
    image_speed = at(t ? talk_speed : idle_speed);
    _emotion_previous = emotion;
    _talking_previous = talking;
}

void face::on_end_step() { animate(); }

void face::on_draw() {
    // The sprite is -1 until the first animate(), hence the asset check.
    if (gui == 0 && bw::Assets::get().sprite(sprite_index)) draw_self();
}
void face::on_draw_gui() {
    if (gui != 0 && bw::Assets::get().sprite(sprite_index)) draw_self();
}

void face_plain::on_create() {
    face::on_create();
    const double s = kSprFacePlain.id();
    idle_sprite = {s};
    idle_image = {0};
    idle_speed = {0};
    talk_sprite = {s};
    talk_image = {0};
    talk_speed = {0.25};
}

int Face_GetType(double type) {
    if (type == 0) return bw::type_id<face_plain>();
    if (type == 1) {
        // The boss portrait lives with the boss; until its type exists the plain face stands in.
        if (const int t = kFaceVeskType.id(); t != bw::kNone) return t;
        return bw::type_id<face_plain>();
    }
    return -1;
}
