// The rooms, in room order, with what each places: the top game layer, as it names types of every layer.
#include "runtime/runtime.h"

namespace {

bw::Placement at(const char* type, double x, double y, std::function<void(bw::Instance&)> setup = {}) {
    return bw::Placement{type, x, y, std::move(setup)};
}

void border_picture(bw::Instance& i) { i.sprite_index = 64; }

// An invisible wall of w x h world pixels (its mask is one pixel, scaled).
bw::Placement wall(double x, double y, double w, double h) {
    return at("area_wall", x, y, [w, h](bw::Instance& i) {
        i.image_xscale = w;
        i.image_yscale = h;
    });
}

const bool rooms_registered = [] {
    bw::register_room(0, {.name = "room_init", .placed = {at("world", 0, 0)}});
    bw::register_room(1, {.name = "room_logo", .placed = {at("hint_border", 0, 0, border_picture), at("logo", 0, 0)}});
    bw::register_room(2, {.name = "room_menu", .placed = {at("menu", 0, 0)}});
    // A street of a ruined city under a cave roof, 640 x 240 world pixels, seen at double size.
    bw::register_room(3, {.name = "room_area_0",
                          .width = 640,
                          .height = 240,
                          .placed = {at("area_backdrop", 0, 0),
                                     at("hint_border", 0, 0, border_picture),
                                     wall(0, 0, 582, 150),      // house fronts left of the doorway
                                     wall(582, 0, 24, 128),     // back of the doorway
                                     wall(606, 0, 34, 150),     // house fronts right of it
                                     wall(384, 150, 57, 9),     // the fallen column
                                     wall(0, 224, 640, 16),     // the broken edge of the street
                                     wall(-20, 0, 20, 240), wall(640, 0, 20, 240),
                                     at("hint_landmark", 60, 195,
                                        [](bw::Instance& i) { i.set_field("landmark_id", 0); }),
                                     at("trigger_warp", 582, 128,
                                        [](bw::Instance& i) {
                                            i.image_xscale = 1.2;
                                            i.image_yscale = 0.6;
                                            i.set_field("target_room", 3);
                                            i.set_field("target_landmark", 0);
                                        }),
                                     at("char_player", 160, 195),
                                     at("char_vesk", 290, 195)}});
    bw::register_room(4, {.name = "room_battle",
                          .placed = {at("battle", 0, 0), at("object134", 0, 0), at("battle_session", 0, 0)}});
    bw::register_room(5, {.name = "room_gameover", .placed = {at("gameover", 0, 0)}});
    bw::register_room(6, {.name = "room_settings", .placed = {at("settings_menu", 0, 0)}});
    // The practice list and the result panel of a practice run.
    bw::register_room(50, {.name = "room_practice", .placed = {at("practice_menu", 0, 0)}});
    return true;
}();

}  // namespace
