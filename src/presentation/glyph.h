#pragma once
// One typed character (or inline sprite) of a text typer, drawn with its own look.
#include <array>
#include <string>

#include "runtime/object.h"

class text_single : public bw::Instance {
public:
    std::string text;
    double sprite = -1, sprite_image = 0;
    double font = -1;
    double scale_x = 1, scale_y = 1, angle = 0;
    double shadow = 0, outline = 0;
    std::array<double, 4> color_text{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    std::array<double, 4> color_shadow;
    std::array<double, 4> color_outline;
    double shadow_x = 1, shadow_y = 1;
    double alpha = 1, alpha_text = 1, alpha_shadow = 1, alpha_outline = 1;
    double effect = 0, gui = 1;
    double _offset_x = 0, _offset_y = 0, _effect_shook = 0;

    text_single();
    void on_draw_begin() override;
    void on_draw() override;
    void on_draw_gui() override;
    // The effect of one frame: new offsets, toggle flipped.
    void apply_effect();
    void draw_glyph();
};

// 24-bit colour from RGB components.
constexpr double RGB(int r, int g, int b) { return double(r | (g << 8) | (b << 16)); }
