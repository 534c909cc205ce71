// The player's figure: input to walking, talking and the menu; arrival at a warp's landmark.
#include "overworld/char_player.h"

#include "core/flag.h"
#include "core/input_map.h"
#include "overworld/ui_menu.h"
#include "presentation/dialog.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/collision.h"

BW_REGISTER(char_player, character) {
    f.add("moveable", &char_player::moveable);
    f.add("_moveable_dialog", &char_player::_moveable_dialog).add("_moveable_menu", &char_player::_moveable_menu);
    f.add("_moveable_save", &char_player::_moveable_save).add("_moveable_warp", &char_player::_moveable_warp);
    f.add("_moveable_encounter", &char_player::_moveable_encounter);
    f.add("_moveable_box", &char_player::_moveable_box);
}

// The figure's sprites keep the numbers the overworld's character tables use.
const bw::SpriteNumber kPlayerUp("spr_player_up", 29), kPlayerDown("spr_player_down", 30),
    kPlayerSide("spr_player_side", 31);

namespace {
// The same three numbers as in the registrations above, as plain ints for the constructor's
// tables; change both together.
constexpr int kSprUp = 29, kSprDown = 30, kSprSide = 31;

// Trace keys for headless runs: where the figure stands and faces, read when the trace is written.
void add_trace_keys() {
    // Captures only the member pointer and looks the figure up at each read, so no pointer to a
    // dead instance is kept. Without a figure the key reads -1.
    auto read = [](double character::*m) {
        return [m]() -> bw::value {
            char_player* p = Char_GetPlayer();
            return p ? bw::value(p->*m) : bw::value(-1.0);
        };
    };
    bw::rt().add_trace_key("player_x", [] { char_player* p = Char_GetPlayer(); return bw::value(p ? p->x : -1.0); });
    bw::rt().add_trace_key("player_y", [] { char_player* p = Char_GetPlayer(); return bw::value(p ? p->y : -1.0); });
    bw::rt().add_trace_key("player_dir", read(&character::dir));
}
}  // namespace

char_player* Char_GetPlayer() { return bw::instance_first<char_player>(); }

char_player::char_player() {
    char_id = 0;
    image_alpha = 0;
    sprite_index = kSprSide;  // standing down: a mask from the first frame on
    // By facing: right, up, left (the side view mirrored), down.
    const int idle[4] = {kSprSide, kSprUp, kSprSide, kSprSide};
    // The tables differ only at index 3: standing down shows the side sprite, walking down has its
    // own.
    const int walk[4] = {kSprSide, kSprUp, kSprSide, kSprDown};
    for (int d = 0; d < 4; ++d) {
        const double flip = d == 2 ? 1 : 0;
        set_res(CHAR_RES_IDLE, d, idle[d], 0, 0, flip);
        set_res(CHAR_RES_MOVE, d, walk[d], 1, 1.0 / 3, flip);
        set_res(CHAR_RES_TALK, d, idle[d], 1, 0.5, flip);
    }
}

void char_player::on_create() {
    character::on_create();
    add_trace_keys();
}

// The locks are doubles that count as open above 0.5, and a single one at 0 stops input. With a
// field each, opening one leaves the others holding.
bool char_player::may_act() const {
    return moveable > 0.5 && _moveable_dialog > 0.5 && _moveable_menu > 0.5 && _moveable_save > 0.5 &&
           _moveable_warp > 0.5 && _moveable_encounter > 0.5 && _moveable_box > 0.5;
}

// Builds the talk rectangle from the current sprite's size. For a 20 x 30 sprite at (100, 200)
// facing right it spans x 100 to 125 and y 189 to 200. Width carries image_xscale, so at -1 facing
// left the same sprite reaches from x 100 to 75.
character* char_player::facing_character() {
    const bw::gfx::Sprite* s = bw::Assets::get().sprite(sprite_index);
    const double w = (s ? s->width : 0) * image_xscale, h = s ? s->height : 0;
    double x1, y1, x2, y2;
    switch (Char_DirIndex(dir)) {
        case 1: x1 = x - w / 2 + 4; y1 = y - 5; x2 = x + w / 2 - 4; y2 = y - h + 5; break;
        case 3: x1 = x - w / 2 + 4; y1 = y - h + 20; x2 = x + w / 2 - 4; y2 = y + 15; break;
        case 2: x1 = x; y1 = y - h + 19; x2 = x + w / 2 - 15; y2 = y; break;
        default: x1 = x; y1 = y - h + 19; x2 = x + w / 2 + 15; y2 = y; break;
    }
    const int hit = bw::collision_rectangle(x1, y1, x2, y2, bw::type_id<character>(), this);
    return bw::as<character>(bw::rt().find(hit));
}

// Input fills `move`, indexed like the facings, before the base step walks the figure. Up wins
// over down and left over right, but one of each pair can be set together. The base step runs even
// while input is locked.
void char_player::on_step() {
    if (may_act()) {
        if (Input_IsHeld(INPUT_UP)) move[1] = 2;
        else if (Input_IsHeld(INPUT_DOWN)) move[3] = 2;
        if (Input_IsHeld(INPUT_LEFT)) move[2] = 2;
        else if (Input_IsHeld(INPUT_RIGHT)) move[0] = 2;
        if (Input_IsPressed(INPUT_CONFIRM)) {
            if (character* c = facing_character()) c->on_user(0);
        }
        // Talking may just have opened a dialog or removed the figure, and may_act was tested
        // before that, so both are checked again here.
        if (Input_IsPressed(INPUT_MENU) && bw::instance_number<ui_dialog>() == 0 && alive())
            bw::instance_create<ui_menu>(0, 0, -100);
    }
    character::on_step();
}

// Takes over a pending warp: -1 means no landmark or no facing was given, and each is handled on
// its own.
void char_player::on_room_start() {
    alarm[0] = 1;
    const double landmark = Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_LANDMARK, -1).num();
    const double facing = Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_DIR, -1).num();
    if (landmark != -1) {
        bw::with_each<hint_landmark>([&](hint_landmark* m) {
            if (m->landmark_id == landmark) {
                x = m->x;
                y = m->y;
            }
        });
    }
    if (facing != -1) dir = facing;
    // Both flags are used up here, or the next room start would apply the old warp again.
    Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_LANDMARK, -1);
    Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_DIR, -1);
}

// Runs from the alarm set in on_room_start. The camera is given the figure's id, and its view is
// updated at once with the new scale and target.
void char_player::on_alarm(int timer) {
    if (timer != 0) return;
    if (camera* c = bw::instance_first<camera>()) {
        c->scale_x = c->scale_y = 2;
        c->target = id;
        c->update_view();
    }
}
