#pragma once
// The software canvas: everything the game draws goes through here onto RGBA8 images.
//
// Coordinates. Drawing happens in world units; the transform maps them onto the current target.
// With set_identity() one unit is one target pixel and (0, 0) is the top-left pixel's corner.
// Pixels are sampled at their centres and textures nearest, so results are exact and repeatable.
// Rectangles, ellipses and sprite parts given by two corners include both corner pixels.
//
// Angles are degrees counterclockwise on screen (y grows downward). A point P turned by `a`
// about C lands at (Cx + dx cos a + dy sin a, Cy - dx sin a + dy cos a).
//
// Colours are 24-bit 0xBBGGRR (red in the low byte); images are packed 0xAABBGGRR.
#include <cstdint>
#include <string_view>
#include <vector>

#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/sprite.h"

namespace bw::gfx {

enum class BlendMode : uint8_t {
    normal,    // src * a + dst * (1 - a); target alpha composes "over"
    additive,  // src * a + dst
    factors,   // the pair set by set_blend_factors, on all four channels
};

enum class BlendFactor : uint8_t {
    zero, one, src_colour, inv_src_colour, src_alpha, inv_src_alpha,
    dest_alpha, inv_dest_alpha, dest_colour, inv_dest_colour, src_alpha_saturate,
};

enum class HAlign : uint8_t { left, centre, right };
enum class VAlign : uint8_t { top, middle, bottom };

// 2x3 affine map: x' = a x + b y + tx, y' = c x + d y + ty.
struct Affine {
    double a = 1, b = 0, tx = 0, c = 0, d = 1, ty = 0;
    Affine operator*(const Affine& o) const;  // this after o
    Affine inverse() const;
    void apply(double x, double y, double& ox, double& oy) const {
        ox = a * x + b * y + tx;
        oy = c * x + d * y + ty;
    }
    static Affine translate(double x, double y) { return {1, 0, x, 0, 1, y}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, 0, sy, 0}; }
    static Affine rotate(double deg);  // counterclockwise on screen
};

// Exact at multiples of 90 degrees so quarter turns stay pixel-exact.
double dsin(double deg);
double dcos(double deg);

class Canvas {
public:
    // `screen` is the bottom of the target stack (the 640x480 game image); it must outlive the canvas.
    explicit Canvas(Image* screen);

    // --- targets -------------------------------------------------------------------------
    Image& target() { return *targets_.back().img; }
    const Image& target() const { return *targets_.back().img; }
    // Drawing goes to `img` until pop_target(); the transform becomes identity and the clip the
    // whole image, and both come back on pop. A null or empty image is refused (returns false).
    bool push_target(Image* img);
    bool pop_target();  // false when only the screen is left
    int target_depth() const { return int(targets_.size()); }
    // Only the rectangle (x, y, w, h) of `img` is ever shown: drawing into it as a target stops
    // there, whatever the clip, and pixels inside come out exactly as without the window (an
    // empty rectangle takes every draw). clear_window makes the whole image count again.
    void set_window(const Image* img, int x, int y, int w, int h);
    void clear_window(const Image* img);

    // --- transform -----------------------------------------------------------------------
    // Maps the world rectangle (x, y, w, h), turned by `angle` about its centre, onto the whole
    // current target; zoom is target size / (w, h). The picture appears turned counterclockwise
    // by `angle`; mirror_x / mirror_y flip it about the target's centre.
    void set_view(double x, double y, double w, double h, double angle = 0, bool mirror_x = false,
                  bool mirror_y = false);
    void set_identity();
    const Affine& transform() const { return view_; }
    void set_transform(const Affine& m) { view_ = m; }

    // --- state ---------------------------------------------------------------------------
    void set_blend_mode(BlendMode m) { blend_ = m; }
    void set_blend_factors(BlendFactor src, BlendFactor dst) {
        blend_ = BlendMode::factors; fsrc_ = src; fdst_ = dst;
    }
    BlendMode blend_mode() const { return blend_; }
    // Normal blending, every channel written, no alpha test: an opaque pixel drawn twice is
    // the same as drawn once.
    bool blends_plainly() const { return blend_ == BlendMode::normal && wmask_ == 0xFFFFFFFFu && !atest_; }
    void set_colour_write(bool r, bool g, bool b, bool a);
    // Fragments pass only when their alpha (0..255, after blend colour and alpha) exceeds `ref`.
    void set_alpha_test(bool on, int ref = 0) { atest_ = on; aref_ = ref < 0 ? 0 : ref > 255 ? 255 : ref; }
    void set_colour(uint32_t bgr) { colour_ = bgr & 0xFFFFFF; }
    uint32_t colour() const { return colour_; }
    void set_alpha(double a) { alpha_ = a < 0 ? 0 : a > 1 ? 1 : a; }
    double alpha() const { return alpha_; }
    // Clip rectangle in target pixels; intersected with the target. Reset by push/pop.
    void set_clip(int x, int y, int w, int h);
    void reset_clip();
    // Normal blend, all channels written, no alpha test, white, opaque, no clip.
    void reset_state();

    // Fills the whole target (ignores transform, blend, mask and clip).
    void clear(uint32_t rgba8) { if (rasterising()) target().clear(rgba8); }

    // --- primitives (draw colour and alpha) ------------------------------------------------
    void draw_point(double x, double y);
    void draw_rectangle(double x1, double y1, double x2, double y2, bool outline = false);
    // Corner colours top-left, top-right, bottom-right, bottom-left.
    void draw_rectangle_colour(double x1, double y1, double x2, double y2, uint32_t c_tl, uint32_t c_tr,
                               uint32_t c_br, uint32_t c_bl, bool outline = false);
    // Two-colour gradient: top to bottom when `vertical`, else left to right.
    void draw_rectangle_gradient(double x1, double y1, double x2, double y2, uint32_t c1, uint32_t c2,
                                 bool vertical);
    void draw_roundrect(double x1, double y1, double x2, double y2, double radius, bool outline = false);
    // Centre line through the pixel centres of both end points, both ends included.
    void draw_line(double x1, double y1, double x2, double y2, double width = 1);
    void draw_line_colour(double x1, double y1, double x2, double y2, double width, uint32_t c1, uint32_t c2);
    // Ellipse inscribed in the box with corners (x1, y1) and (x2, y2).
    void draw_ellipse(double x1, double y1, double x2, double y2, bool outline = false);
    void draw_circle(double cx, double cy, double r, bool outline = false);
    // Vertices are pixel-corner coordinates.
    void draw_triangle(double x1, double y1, double x2, double y2, double x3, double y3, bool outline = false);

    // --- sprites and images ----------------------------------------------------------------
    // Frame wraps around the frame count; rotation and scale are about the sprite origin.
    // Negative scales flip. `blend` multiplies the texels; the draw colour/alpha are not used.
    void draw_sprite(const Sprite& s, int frame, double x, double y, double xscale = 1, double yscale = 1,
                     double angle = 0, uint32_t blend = 0xFFFFFF, double alpha = 1);
    // The part's top-left corner lands on (x, y); the origin is ignored.
    void draw_sprite_part(const Sprite& s, int frame, int left, int top, int w, int h, double x, double y,
                          double xscale = 1, double yscale = 1, uint32_t blend = 0xFFFFFF, double alpha = 1);
    // A surface (any Image), top-left at (x, y), turned about that corner.
    void draw_image(const Image& img, double x, double y, double xscale = 1, double yscale = 1,
                    double angle = 0, uint32_t blend = 0xFFFFFF, double alpha = 1);
    void draw_image_part(const Image& img, int left, int top, int w, int h, double x, double y,
                         double xscale = 1, double yscale = 1, uint32_t blend = 0xFFFFFF, double alpha = 1);
    // The general form: part (left, top, w, h) of `img`, origin (ox, oy) inside the part.
    void draw_image_general(const Image& img, int left, int top, int w, int h, double ox, double oy, double x,
                            double y, double xscale, double yscale, double angle, uint32_t blend, double alpha);

    // --- text ------------------------------------------------------------------------------
    void set_font(Font* f) { font_ = f; }
    Font* font() const { return font_; }
    void set_halign(HAlign h) { halign_ = h; }
    void set_valign(VAlign v) { valign_ = v; }
    HAlign halign() const { return halign_; }
    VAlign valign() const { return valign_; }
    // In the draw colour and alpha, current font and alignment. No font set: nothing is drawn.
    void draw_text(double x, double y, std::string_view utf8);
    // Corner colours top-left, top-right, bottom-right, bottom-left: horizontal across each line's
    // width, vertical across each line's height. Scale and angle are about (x, y).
    void draw_text_ext(double x, double y, std::string_view utf8, double xscale, double yscale, double angle,
                       uint32_t c_tl, uint32_t c_tr, uint32_t c_br, uint32_t c_bl, double alpha);
    void draw_text_ext(Font& f, double x, double y, std::string_view utf8, double xscale, double yscale,
                       double angle, uint32_t c_tl, uint32_t c_tr, uint32_t c_br, uint32_t c_bl, double alpha);

private:
    struct Target { Image* img; Affine view; int cx0, cy0, cx1, cy1; };
    struct Window { const Image* img; int x0, y0, x1, y1; };
    // The pixels a draw may touch: the clip (`ref`, which also decides where the rotated runs
    // start) narrowed by the target's window (`in`). Half-open.
    struct Span { int x0, y0, x1, y1; };
    template <class Shader> void raster(const Affine& local_to_target, double lw, double lh, Shader&& sh);
    template <class Blend, class Shader> void raster_with(const Affine& inv, const Span& ref, const Span& in,
                                                          double lw, double lh, Shader& sh);
    void apply_window();
    void fill_quad(const Affine& local_to_target, double lw, double lh, const uint32_t corners[4]);
    // draw_image_general, told whether the part's rows are all alike.
    void draw_part(const Image& img, int left, int top, int w, int h, double ox, double oy, double x, double y,
                   double xscale, double yscale, double angle, uint32_t blend, double alpha, bool rows_alike);
    void fill_rect_world(double x, double y, double w, double h);
    Affine model(double x, double y, double xs, double ys, double angle) const;

    std::vector<Target> targets_;
    Affine view_;
    int cx0_ = 0, cy0_ = 0, cx1_ = 0, cy1_ = 0;  // clip, half-open, in target pixels
    int wx0_ = 0, wy0_ = 0, wx1_ = 0, wy1_ = 0;  // the current target's window
    std::vector<Window> windows_;
    BlendMode blend_ = BlendMode::normal;
    BlendFactor fsrc_ = BlendFactor::src_alpha, fdst_ = BlendFactor::inv_src_alpha;
    uint32_t wmask_ = 0xFFFFFFFFu;
    bool atest_ = false;
    int aref_ = 0;
    uint32_t colour_ = 0xFFFFFF;
    double alpha_ = 1;
    Font* font_ = nullptr;
    HAlign halign_ = HAlign::left;
    VAlign valign_ = VAlign::top;
};

// Copies the rectangle (sx, sy, w, h) of `src` into `dst` at (dx, dy), clipped to both; no blending.
void copy_region(const Image& src, int sx, int sy, int w, int h, Image& dst, int dx, int dy);

} // namespace bw::gfx
