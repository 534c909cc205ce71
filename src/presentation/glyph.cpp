/*
 * Draws one glyph of typed text with an optional shadow and outline, and an optional inline sprite
 * at the same spot. The begin-draw event settles the frame's offset first; then gui decides which
 * of the two later draw events paints with it. A glyph can carry text, a sprite or both.
 */
#include "presentation/glyph.h"

#include <cmath>
#include <cstdint>

#include "gfx/canvas.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/random.h"

BW_REGISTER(text_single, bw::Instance) {
    f.add("text", &text_single::text).add("sprite", &text_single::sprite).add("sprite_image", &text_single::sprite_image);
    f.add("font", &text_single::font).add("scale_x", &text_single::scale_x).add("scale_y", &text_single::scale_y);
    f.add("angle", &text_single::angle).add("shadow", &text_single::shadow).add("outline", &text_single::outline);
    f.add("shadow_x", &text_single::shadow_x).add("shadow_y", &text_single::shadow_y);
    f.add("alpha", &text_single::alpha).add("alpha_text", &text_single::alpha_text);
    f.add("alpha_shadow", &text_single::alpha_shadow).add("alpha_outline", &text_single::alpha_outline);
    f.add("effect", &text_single::effect).add("gui", &text_single::gui);
    f.add("_offset_x", &text_single::_offset_x).add("_offset_y", &text_single::_offset_y);
    f.add("_effect_shook", &text_single::_effect_shook);
}

text_single::text_single() {
    // RGB is declared after the class in the header, so these defaults cannot be member
    // initialisers there. Red sits in the low byte: RGB(41, 41, 87) is 0x572929.
    color_shadow = {RGB(41, 41, 87), RGB(41, 41, 87), RGB(3, 3, 125), RGB(3, 3, 125)};
    color_outline = {RGB(110, 110, 110), RGB(110, 110, 110), RGB(110, 110, 110), RGB(110, 110, 110)};
}

void text_single::apply_effect() {
    if (effect == -1) {
        _offset_x = _offset_y = 0;
    } else if (effect == 0) {
        // The toggle starts at 0, so the first call only flips it and the second rolls new
        // offsets; each roll is then held for two frames.
        if (_effect_shook != 0) {
            _offset_x = bw::rng().random_range(-1, 1);
            _offset_y = bw::rng().random_range(-1, 1);
        }
        _effect_shook = _effect_shook != 0 ? 0 : 1;
    }
}

void text_single::on_draw_begin() { apply_effect(); }
void text_single::on_draw() { if (gui == 0) draw_glyph(); }
void text_single::on_draw_gui() { if (gui != 0) draw_glyph(); }

namespace {
// Any number a markup colour may hold; one beyond the whole-number range (or nan) is black.
uint32_t col(double c) { return c > -9e18 && c < 9e18 ? uint32_t(int64_t(c)) & 0xFFFFFFu : 0u; }
}  // namespace

void text_single::draw_glyph() {
    bw::gfx::Canvas& cv = bw::rt().canvas();
    const double px = x + _offset_x, py = y + _offset_y;
    if (bw::gfx::Font* f = bw::Assets::get().font(int(font)); f && !text.empty()) {
        auto draw = [&](double dx, double dy, const std::array<double, 4>& c, double a) {
            // Corners 3 and 2 are passed in swapped order, so keep that in mind when filling a
            // colour array.
            cv.draw_text_ext(*f, dx, dy, text, scale_x, scale_y, angle, col(c[0]), col(c[1]), col(c[3]), col(c[2]), a);
        };
        // Painted back to front: shadow, outline, then the text on top. The shadow's distance
        // grows with the glyph's scale.
        if (shadow != 0) draw(px + shadow_x * scale_x, py + shadow_y * scale_y, color_shadow, alpha_shadow * alpha);
        if (outline != 0) {
            const double a = alpha_outline * alpha;
            // The outline is as thick as the scale: at scale 2 copies go 1 and 2 pixels to each
            // side, at 0.5 there are none.
            for (int i = 1; i <= int(std::fabs(scale_x)) && i <= 64; ++i) {
                draw(px + i, py, color_outline, a);
                draw(px - i, py, color_outline, a);
            }
            for (int i = 1; i <= int(std::fabs(scale_y)) && i <= 64; ++i) {
                draw(px, py + i, color_outline, a);
                draw(px, py - i, color_outline, a);
            }
        }
        draw(px, py, color_text, alpha_text * alpha);
    }
    // The sprite takes its tint from the first text colour alone.
    if (const bw::gfx::Sprite* s = bw::Assets::get().sprite(int(sprite)); s && s->frame_count() > 0)
        cv.draw_sprite(*s, int(sprite_image), px, py, scale_x, scale_y, angle, col(color_text[0]), alpha_text * alpha);
}
