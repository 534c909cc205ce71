// Speech bubbles of enemies and the particle dissolve of a defeated enemy.
#include <algorithm>
#include <array>
#include <cmath>

#include "battle/battle_enemy.h"
#include "core/input_map.h"
#include "gfx/canvas.h"
#include "gfx/particles.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/collision.h"
#include "runtime/named.h"

// Sprites known here by name, checked at start-up.
namespace {
// Draws a speech bubble around a separate text typer, and dissolves a sprite from the top down
// into particles. Both wait one alarm tick between creation and start(), so the creator can fill
// in the fields first. The bubble keeps its typer placed inside the box and goes away when the
// typer does; its cleanup takes the typer along. The dissolve keeps a hidden instance as a
// collision mask: on_step scans it row by row and turns hit points into particles, while on_draw
// shows what is left of the sprite below the scan line.
const bw::SpriteName kSprBattleDialogEnemyCorner("spr_battle_dialog_enemy_corner");
const bw::SpriteName kSprBattleDialogEnemySpikeNarrow("spr_battle_dialog_enemy_spike_narrow");
const bw::SpriteName kSprBattleDialogEnemySpikeWide("spr_battle_dialog_enemy_spike_wide");
}  // namespace

// The field name "template" maps to template_, because template is a C++ keyword and cannot name a
// member.
BW_REGISTER(battle_dialog_enemy, bw::Instance) {
    f.add("text", &battle_dialog_enemy::text).add("template", &battle_dialog_enemy::template_);
    f.add("dir", &battle_dialog_enemy::dir).add("show_spike", &battle_dialog_enemy::show_spike);
    f.add("wide_spike", &battle_dialog_enemy::wide_spike);
    f.add("up", &battle_dialog_enemy::up).add("down", &battle_dialog_enemy::down);
    f.add("left", &battle_dialog_enemy::left).add("right", &battle_dialog_enemy::right);
    f.add("text_offset_x", &battle_dialog_enemy::text_offset_x);
    f.add("text_offset_y", &battle_dialog_enemy::text_offset_y);
    f.add("fast", &battle_dialog_enemy::fast).add("_inst", &battle_dialog_enemy::_inst);
}

BW_REGISTER(battle_death_particle_collision, bw::Instance) {}

BW_REGISTER(battle_death_particle, bw::Instance) {
    f.add("sprite", &battle_death_particle::sprite).add("scale_x", &battle_death_particle::scale_x);
    f.add("scale_y", &battle_death_particle::scale_y).add("_line", &battle_death_particle::_line);
    f.add("_inst", &battle_death_particle::_inst);
}

namespace {

// dir picks the spike's side, up to right are distances from the instance's x and y to the box
// edges, and raise makes start() set text_offset_y to -6.
struct Template { double dir, show_spike, wide_spike, up, down, left, right; bool raise; };
// Rows 0 and 1 mirror each other with the wide spike, rows 2 and 3 with the narrow one; row 4 has
// none. Row 0 spans x to x + 190 with the spike on the left.
constexpr std::array<Template, BATTLE_DIALOG_ENEMY_TEMPLATES> kTemplates = {{
    {180, 1, 1, 20, 65, 0, 190, false},
    {0, 1, 1, 20, 65, 190, 0, false},
    {180, 1, 0, 42, 42, 0, 65, false},
    {0, 1, 0, 42, 42, 65, 0, false},
    {180, 0, 0, 2, 2, 24, 24, true},
}};

}  // namespace

// ---- speech bubble ----------------------------------------------------------------------------

void battle_dialog_enemy::on_create() {
    depth = -700;
    visible = false;
    // The typer is made without text, which start() supplies. Its id is kept instead of the
    // pointer, so each later lookup can notice that it is gone.
    text_typer* t = bw::instance_create<text_typer>(x - left + text_offset_x, y - up + text_offset_y, -710);
    _inst = t->id;
    alarm[0] = 1;
}

void battle_dialog_enemy::start() {
    _started = 1;
    // A fractional or out-of-range template leaves the creator's own shape fields as they are. The
    // range is tested before the cast to an index.
    if (template_ >= 0 && template_ < BATTLE_DIALOG_ENEMY_TEMPLATES && template_ == std::floor(template_)) {
        const Template& t = kTemplates[size_t(template_)];
        dir = t.dir;
        show_spike = t.show_spike;
        wide_spike = t.wide_spike;
        up = t.up;
        down = t.down;
        left = t.left;
        right = t.right;
        if (t.raise) text_offset_y = -6;
    }
    visible = true;
    if (auto* t = bw::as<text_typer>(bw::rt().find(int(_inst)))) {
        t->text = "{shadow false}{color_text `black`}{speed 2}{font 2}{depth -710}" + text + "{pause}{end}";
        // The template may have changed the extents since on_create, so the text position is
        // worked out again.
        t->x = x - left + text_offset_x;
        t->y = y - up + text_offset_y;
    }
}

// Fields are set by the creator in its frame; the shape and text follow one frame later.
void battle_dialog_enemy::on_alarm(int timer) {
    if (timer == 0 && _started == 0) start();
}

void battle_dialog_enemy::on_step() {
    // With fast set, a confirm closes the bubble at once, even while text is still being typed;
    // on_cleanup then removes the typer.
    if (fast != 0 && Input_IsPressed(INPUT_CONFIRM)) {
        bw::instance_destroy(this);
        return;
    }
    if (bw::Instance* t = bw::rt().find(int(_inst))) {
        t->x = x - left + text_offset_x;
        t->y = y - up + text_offset_y;
    } else {
        bw::instance_destroy(this);
    }
}

void battle_dialog_enemy::on_cleanup() {
    if (bw::Instance* t = bw::rt().find(int(_inst))) bw::instance_destroy(t);
    _inst = bw::kNoone;
}

void battle_dialog_enemy::on_draw() {
    const bw::gfx::Sprite* corner = kSprBattleDialogEnemyCorner.sprite();
    // Without the corner sprite both sizes are 0 and the box shrinks to the bare extents.
    const double cw = corner ? corner->width : 0, ch = corner ? corner->height : 0;
    bw::gfx::Canvas& c = bw::rt().canvas();
    const double l = x - left, t = y - up, r = x + right, b = y + down;
    if (corner) {
        c.draw_sprite(*corner, 0, l - cw, t - ch);
        // One corner image serves all four: a scale of -1 mirrors it, and the anchor moves outward
        // by the corner's size.
        c.draw_sprite(*corner, 0, l - cw, b + ch, 1, -1);
        c.draw_sprite(*corner, 0, r + cw, t - ch, -1, 1);
        c.draw_sprite(*corner, 0, r + cw, b + ch, -1, -1);
    }
    c.set_alpha(1);
    auto rect = [&c](double rx, double ry, double w, double h) {
        // The far edge is inclusive, hence the -1: a width of 190 from 100 covers 100 to 289.
        // Empty sizes are skipped.
        if (w > 0 && h > 0) c.draw_rectangle(rx, ry, rx + w - 1, ry + h - 1);
    };
    c.set_colour(0x000000);
    rect(l, t - ch, left + right, 1);
    rect(l - cw, t, 1, up + down);
    rect(l, b + ch - 1, left + right, 1);
    rect(r + cw - 1, t, 1, up + down);
    c.set_colour(0xFFFFFF);
    // Two overlapping fills form a cross that leaves the corner squares to the sprites. With row 0
    // and a corner 10 wide, this one covers x - 9 to x + 198, just inside the outlines at x - 10
    // and x + 199.
    rect(l - cw + 1, t, left + right + 2 * cw - 2, up + down);
    rect(l, t - ch + 1, left + right, up + down + 2 * ch - 2);
    if (show_spike == 0) return;
    const bw::gfx::Sprite* spike =
        (wide_spike != 0 ? kSprBattleDialogEnemySpikeWide : kSprBattleDialogEnemySpikeNarrow).sprite();
    if (!spike) return;
    // Drawn after the outline, so the spike covers it where they meet. The tests are exact: a dir
    // other than 0, 90, 180 or 270 draws no spike.
    if (dir == 180) c.draw_sprite(*spike, 0, l - cw, y);
    else if (dir == 0) c.draw_sprite(*spike, 0, r + cw, y, -1, 1);
    else if (dir == 90) c.draw_sprite(*spike, 0, x, t - ch, -1, 1, 90);
    else if (dir == 270) c.draw_sprite(*spike, 0, x, b + ch, 1, 1, 90);
}

// ---- death particles -----------------------------------------------------------------------------

void battle_death_particle_collision::on_create() { visible = false; }

// Defined here, where gfx/particles.h is included, since destroying a unique_ptr member needs its
// complete type.
battle_death_particle::battle_death_particle() = default;
battle_death_particle::~battle_death_particle() = default;

void battle_death_particle::on_create() { alarm[0] = 1; }

void battle_death_particle::on_alarm(int timer) {
    if (timer == 0 && _started == 0) start();
}

size_t battle_death_particle::particle_count() const { return _system ? _system->count() : 0; }

void battle_death_particle::start() {
    _started = 1;
    const bw::gfx::Sprite* s = bw::Assets::get().sprite(int(sprite));
    if (sprite < 0 || !s) {
        bw::instance_destroy(this);
        return;
    }
    _system = std::make_unique<bw::gfx::ParticleSystem>(uint64_t(id));
    _system->depth = -200;
    _part = std::make_shared<bw::gfx::ParticleType>();
    _part->shape = bw::gfx::ParticleType::Shape::pixel;
    _part->set_colour(0xFFFFFF);
    _part->alpha_start = 1;
    _part->alpha_end = 0;
    _part->life_min = 20;
    _part->life_max = 60;
    // The scale of 2 matches the two-pixel grid on which on_step creates particles.
    _part->xscale = _part->yscale = 2;
    _part->dir_min = 70;
    _part->dir_max = 110;
    _part->speed_min = 0.1;
    _part->speed_max = 0.5;
    _part->speed_incr = 0.2;
    // This hidden instance takes the sprite and scale so that point_in_instance can test the
    // sprite's shape.
    auto* m = bw::instance_create<battle_death_particle_collision>(x, y, depth);
    m->sprite_index = int(sprite);
    m->image_xscale = scale_x;
    m->image_yscale = scale_y;
    m->image_speed = 0;
    _inst = m->id;
    // The scan starts at the sprite's top edge, or at 0 if that lies above the screen. With y 120,
    // yorigin 40 and scale_y 2 it starts at 40.
    _line = std::max(0.0, y - s->yorigin * scale_y);
    _surface = std::make_unique<bw::gfx::Image>(bw::Runtime::kWidth, bw::Runtime::kHeight);
}

void battle_death_particle::on_step() {
    if (_started == 0) return;
    _system->step();
    bw::Instance* m = bw::rt().find(int(_inst));
    if (m && _line < bw::Runtime::kHeight) {
        // Four rows two pixels apart move the scan down by 8 per step.
        for (int k = 0; k < 4; ++k) {
            for (int px = 0; px < bw::Runtime::kWidth; px += 2)
                if (bw::point_in_instance(*m, px, _line)) _system->create(_part, px, _line, 1);
            _line += 2;
        }
    }
    const bw::gfx::Sprite* s = bw::Assets::get().sprite(int(sprite));
    const double bottom = s ? y + (s->height - s->yorigin) * scale_y : 0;
    if (m && _line > bottom && _system->count() == 0) bw::instance_destroy(this);
}

void battle_death_particle::on_draw() {
    if (_started == 0) return;
    const bw::gfx::Sprite* s = bw::Assets::get().sprite(int(sprite));
    bw::gfx::Canvas& c = bw::rt().canvas();
    if (s) {
        if (_line == 0) {
            c.draw_sprite(*s, 0, x, y, scale_x, scale_y);
        } else if (_surface && _line - 2 < bw::Runtime::kHeight) {
            // The surface is reused each frame, so the previous image has to be wiped first.
            _surface->clear(0);
            if (c.push_target(_surface.get())) {
                c.draw_sprite(*s, 0, x, y, scale_x, scale_y);
                c.pop_target();
            }
            // Rows above the scan are left out and the rest is copied to the same place, so the
            // sprite does not shift. At _line 48 the copy starts at row 46.
            const int top = std::max(0, int(_line) - 2);
            c.draw_image_part(*_surface, 0, top, bw::Runtime::kWidth, bw::Runtime::kHeight - top, 0, top);
        }
    }
    if (_system) _system->draw(c);
}

void battle_death_particle::on_cleanup() {
    _part.reset();
    _system.reset();
    _surface.reset();
    // The mask is a separate instance and would outlive this one if it were not destroyed here.
    if (bw::Instance* m = bw::rt().find(int(_inst))) bw::instance_destroy(m);
    _inst = bw::kNoone;
}
