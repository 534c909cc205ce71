// The rooms, in room order. Rooms whose screens are not built yet stand empty.
#include "runtime/runtime.h"

namespace {

// Names the type by string, so no object header is needed here. The setup callback adjusts the
// placed instance; left empty, it asks for no adjustment.
bw::Placement at(const char* type, double x, double y, std::function<void(bw::Instance&)> setup = {}) {
    return bw::Placement{type, x, y, std::move(setup)};
}

void border_picture(bw::Instance& i) { i.sprite_index = 64; }

// The lambda runs while this constant is initialised, so the rooms are registered during static
// initialisation without an explicit call; the value itself only gives the lambda something to
// initialise.
const bool rooms_registered = [] {
    bw::register_room(0, {.name = "room_init", .placed = {at("world", 0, 0)}});
    bw::register_room(1, {.name = "room_logo", .placed = {at("hint_border", 0, 0, border_picture), at("logo", 0, 0)}});
    bw::register_room(2, {.name = "room_menu", .placed = {at("menu", 0, 0)}});
    bw::register_room(3, {.name = "room_area_0",
                          .placed = {at("hint_landmark", 320, 240,
                                        [](bw::Instance& i) { i.set_field("landmark_id", 0); }),
                                     at("hint_border", 0, 0, border_picture),
                                     at("trigger_warp", 0, 0, [](bw::Instance& i) {
                                         // The target is this same room, and landmark 0 is the one
                                         // placed above at 320, 240.
                                         i.set_field("target_room", 3);
                                         i.set_field("target_landmark", 0);
                                     })}});
    bw::register_room(4, {.name = "room_battle", .placed = {at("battle", 0, 0)}});
    bw::register_room(5, {.name = "room_gameover", .placed = {at("gameover", 0, 0)}});
    bw::register_room(6, {.name = "room_settings", .placed = {}});
    return true;
}();

}  // namespace
