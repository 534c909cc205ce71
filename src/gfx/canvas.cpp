#include "gfx/canvas.h"

#include "gfx/span.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <vector>

namespace bw::gfx {

namespace {

// Rounded division by 255 from shifts alone. For 255 * 128 = 32640: adding 128 gives 32768, adding
// its own high part (128) gives 32896, and the last shift yields 128.
inline uint32_t div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Multiplies two colours channel by channel, alpha included, with 255 standing for one. A channel
// of 200 times 128 becomes 100, and times 255 stays 200, which is why callers may skip the call
// for an all-ones colour.
inline uint32_t modulate(uint32_t t, uint32_t m) {
    uint32_t r = div255((t & 255) * (m & 255));
    uint32_t g = div255(((t >> 8) & 255) * ((m >> 8) & 255));
    uint32_t b = div255(((t >> 16) & 255) * ((m >> 16) & 255));
    uint32_t a = div255((t >> 24) * (m >> 24));
    return r | (g << 8) | (b << 16) | (a << 24);
}

inline uint32_t with_alpha(uint32_t bgr, double alpha) {
    return rgba(bgr, alpha);
}

// Plain "over" blending, the common case: full write mask, no alpha test. Red and blue share one
// 32-bit word (two 16-bit lanes), giving the same rounding as the per-channel path.
struct NormalBlend {
    // The two early exits are exact results of the formula below as well as shortcuts: alpha 0
    // leaves the destination as it is and alpha 255 replaces it whole.
    void put(uint32_t& d, uint32_t s) const {
        uint32_t a = s >> 24;
        if (a == 0) return;
        if (a == 255) { d = s; return; }
        uint32_t ia = 255 - a, dv = d;
        // A lane peaks at 255 * 255 + 128 = 65153, and the correction in the next line adds at
        // most 254, so it stays below 65536 and red cannot carry into blue.
        uint32_t rb = (s & 0xFF00FFu) * a + (dv & 0xFF00FFu) * ia + 0x00800080u;
        rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        uint32_t g = ((s >> 8) & 255) * a + ((dv >> 8) & 255) * ia + 128;
        g = ((g + (g >> 8)) >> 8) & 255;
        // Coverage accumulates: an opaque destination stays opaque, since a + (255 - a) is 255,
        // and a transparent one takes the source's alpha.
        uint32_t oa = a + div255((dv >> 24) * ia);
        d = rb | (g << 8) | (oa << 24);
    }
};

// The blender for whatever NormalBlend leaves out: additive and factor modes, the alpha test and
// partial write masks. fs and fd matter in factors mode only. The normal case here must round as
// NormalBlend does, or switching the mask on would shift colours.
struct GenericBlend {
    BlendMode mode;
    BlendFactor fs, fd;
    uint32_t mask;
    bool atest;
    uint32_t aref;

    // Returns the factor on a 0..255 scale. ch counts red, green, blue, alpha from 0 to 3, so the
    // colour factors give the alpha channel its own alpha.
    static uint32_t factor(BlendFactor f, int ch, const uint32_t* sc, const uint32_t* dc) {
        switch (f) {
        case BlendFactor::zero: return 0;
        case BlendFactor::one: return 255;
        case BlendFactor::src_colour: return sc[ch];
        case BlendFactor::inv_src_colour: return 255 - sc[ch];
        case BlendFactor::src_alpha: return sc[3];
        case BlendFactor::inv_src_alpha: return 255 - sc[3];
        case BlendFactor::dest_alpha: return dc[3];
        case BlendFactor::inv_dest_alpha: return 255 - dc[3];
        case BlendFactor::dest_colour: return dc[ch];
        case BlendFactor::inv_dest_colour: return 255 - dc[ch];
        // Colour channels add no more than the room the destination alpha leaves, for example
        // min(200, 255 - 100) = 155, while alpha itself uses a factor of one.
        case BlendFactor::src_alpha_saturate: return ch == 3 ? 255 : std::min(sc[3], 255 - dc[3]);
        }
        return 0;
    }

    void put(uint32_t& d, uint32_t s) const {
        uint32_t sc[4] = {s & 255, (s >> 8) & 255, (s >> 16) & 255, s >> 24};
        // The comparison is strict: a pixel whose alpha equals the reference is dropped too. A
        // reference of 0 therefore drops just the fully transparent pixels.
        if (atest && sc[3] <= aref) return;
        uint32_t dv = d;
        uint32_t dc[4] = {dv & 255, (dv >> 8) & 255, (dv >> 16) & 255, dv >> 24};
        uint32_t o[4] = {0, 0, 0, 0};
        uint32_t a = sc[3], ia = 255 - a;
        switch (mode) {
        case BlendMode::normal:
            for (int i = 0; i < 3; ++i) o[i] = div255(sc[i] * a + dc[i] * ia);
            o[3] = a + div255(dc[3] * ia);
            break;
        case BlendMode::additive:
            // The source is weighted by its own alpha and the destination kept whole, so sums must
            // be capped: 200 plus 255 at alpha 128 is 328 and becomes 255. Without the cap the
            // excess would spill into the next channel when the result is packed.
            for (int i = 0; i < 3; ++i) o[i] = std::min(255u, dc[i] + div255(sc[i] * a));
            o[3] = a + div255(dc[3] * ia);
            break;
        case BlendMode::factors:
            // Two full products add up to 130050, which is 510 after the division, so this sum
            // needs the cap at 255 as well.
            for (int i = 0; i < 4; ++i)
                o[i] = std::min(255u, div255(sc[i] * factor(fs, i, sc, dc) + dc[i] * factor(fd, i, sc, dc)));
            break;
        }
        uint32_t res = o[0] | (o[1] << 8) | (o[2] << 16) | (o[3] << 24);
        // Channels outside the mask keep the destination's bits, though their old values still
        // took part in the blend above.
        d = (res & mask) | (dv & ~mask);
    }
};

// Texels of an image part, optionally multiplied by a constant colour.
struct TexShader {
    const uint32_t* px;
    int stride, ox, oy;
    uint32_t mod;
    bool uniform = false;  // every texel of the part alike: rows without rotation are flat fills
    bool rows_alike = false;  // every row of the part alike: turned runs need not step down it
    // iu and iv count from the part's corner and are not checked here; the rasteriser passes only
    // indices that lie inside the part.
    bool operator()(int iu, int iv, double, double, uint32_t& out) const {
        uint32_t t = px[size_t(iv + oy) * size_t(stride) + size_t(iu + ox)];
        out = mod == 0xFFFFFFFFu ? t : modulate(t, mod);
        return true;
    }
};

// One colour everywhere.
struct ConstShader {
    uint32_t k;
    bool operator()(int, int, double, double, uint32_t& out) const {
        out = k;
        return true;
    }
};

// Whether every texel of the part is `first`; worth asking of small or much magnified parts only.
bool uniform_part(const Image& img, int left, int top, int w, int h) {
    // The part must be non-empty and already cut to the image, because its first texel is read
    // before any loop test.
    const uint32_t first = img.at(left, top);
    for (int y = top; y < top + h; ++y) {
        const uint32_t* row = img.px.data() + size_t(y) * size_t(img.w) + size_t(left);
        for (int x = 0; x < w; ++x)
            if (row[x] != first) return false;
    }
    return true;
}

// t has to lie in 0..1. Outside it a channel could leave 0..255 and corrupt its neighbours when
// shifted into place. Halfway from 0 to 255 is 127.5, which rounds to 128.
uint32_t lerp_colour(uint32_t c0, uint32_t c1, double t) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        double a = (c0 >> sh) & 255, b = (c1 >> sh) & 255;
        out |= uint32_t(std::lround(a + (b - a) * t)) << sh;
    }
    return out;
}

// Bilinear blend of four corner colours (tl, tr, br, bl) at (s, t) in 0..1.
uint32_t corner_colour(const uint32_t c[4], double s, double t) {
    // Clamping keeps every channel within its byte even for points slightly outside the shape.
    // With tl 0, tr 200, br 100 and bl 0 in one channel, the middle gives 100 on the top edge, 50
    // on the bottom edge and 75 between them.
    s = std::clamp(s, 0.0, 1.0);
    t = std::clamp(t, 0.0, 1.0);
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        double tl = (c[0] >> sh) & 255, tr = (c[1] >> sh) & 255, br = (c[2] >> sh) & 255, bl = (c[3] >> sh) & 255;
        double top = tl + (tr - tl) * s, bot = bl + (br - bl) * s;
        out |= uint32_t(std::lround(top + (bot - top) * t)) << sh;
    }
    return out;
}

// round() of a value in [0, 256): what lround gives, without the library call.
inline uint32_t round_small(double x) {
    int i = int(x);
    return uint32_t(i + (x - i >= 0.5));
}

// `out` = glyph texels times the corner colours at their centres, as corner_colour gives them:
// horizontal blend over the line width `sw` and vertical over the line height `sh`. The
// horizontal blends depend on the column only, so they are worked out once per column.
void tint_glyph(const Image& g, Image& out, const uint32_t c[4], int gx, int top, double sw, double sh) {
    // The table holds eight doubles per glyph column: four channels blended along the line's top
    // edge, then four along its bottom edge. Rows then need one vertical blend per channel. `out`
    // must already have the glyph's size, since nothing here resizes it.
    thread_local std::vector<double> cols;
    cols.resize(size_t(g.w) * 8);
    for (int iu = 0; iu < g.w; ++iu) {
        double s = std::clamp((gx + iu + 0.5) / sw, 0.0, 1.0);
        for (int ch = 0; ch < 4; ++ch) {
            int sh8 = ch * 8;
            double tl = (c[0] >> sh8) & 255, tr = (c[1] >> sh8) & 255, br = (c[2] >> sh8) & 255, bl = (c[3] >> sh8) & 255;
            cols[size_t(iu) * 8 + size_t(ch)] = tl + (tr - tl) * s;
            cols[size_t(iu) * 8 + 4 + size_t(ch)] = bl + (br - bl) * s;
        }
    }
    for (int iv = 0; iv < g.h; ++iv) {
        double t = std::clamp((top + iv + 0.5) / sh, 0.0, 1.0);
        const uint32_t* in = g.px.data() + size_t(iv) * size_t(g.w);
        uint32_t* o = out.px.data() + size_t(iv) * size_t(g.w);
        for (int iu = 0; iu < g.w; ++iu) {
            // Transparent texels still have to be written, because `out` is a reused buffer that
            // may hold the previous glyph.
            if ((in[iu] >> 24) == 0) { o[iu] = 0; continue; }
            const double* k = &cols[size_t(iu) * 8];
            uint32_t cc = 0;
            for (int ch = 0; ch < 4; ++ch) cc |= round_small(k[ch] + (k[4 + ch] - k[ch]) * t) << (ch * 8);
            o[iu] = modulate(in[iu], cc);
        }
    }
}

// raster asks this of both a matrix and its inverse, so no NaN or infinity reaches the casts to
// int.
bool finite_affine(const Affine& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

} // namespace

// --- Affine ---------------------------------------------------------------------------------

Affine Affine::operator*(const Affine& o) const {
    // The product applies `o` first and this matrix second, so chains read from right to left: the
    // rightmost factor touches the local point first.
    return {a * o.a + b * o.c, a * o.b + b * o.d, a * o.tx + b * o.ty + tx,
            c * o.a + d * o.c, c * o.b + d * o.d, c * o.tx + d * o.ty + ty};
}

Affine Affine::inverse() const {
    double det = a * d - b * c;
    // A matrix that flattens the plane has no inverse. The NaN marks that, and raster draws
    // nothing when finite_affine finds it.
    if (det == 0 || !std::isfinite(det)) return {0, 0, NAN, 0, 0, NAN};
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The translation is undone first and then passed through the inverted linear part, which
    // gives the negated products in the third and sixth place.
    return {ia, ib, -(ia * tx + ib * ty), ic, id, -(ic * tx + id * ty)};
}

// Quarter turns return exact values, which the library's sine would miss by a tiny rounding error.
// A turn by 180 degrees thus keeps zero off-diagonal terms and can take the rasteriser's path
// without rotation. An angle of -90 is brought to 270 first and gives -1.
double dsin(double deg) {
    double m = std::fmod(deg, 360.0);
    if (m < 0) m += 360.0;
    if (m == 0 || m == 180) return 0;
    if (m == 90) return 1;
    if (m == 270) return -1;
    return std::sin(m * std::numbers::pi / 180.0);
}

double dcos(double deg) {
    double m = std::fmod(deg, 360.0);
    if (m < 0) m += 360.0;
    if (m == 90 || m == 270) return 0;
    if (m == 0) return 1;
    if (m == 180) return -1;
    return std::cos(m * std::numbers::pi / 180.0);
}

// Rows grow downwards, so positive angles turn counter-clockwise on screen: at 90 degrees the
// point (1, 0) lands on (0, -1), one row up.
Affine Affine::rotate(double deg) {
    double s = dsin(deg), c = dcos(deg);
    return {c, s, 0, -s, c, 0};
}

// --- Canvas state -----------------------------------------------------------------------------

Canvas::Canvas(Image* screen) {
    // The screen image is borrowed and must not be null. It goes on the stack before the two calls
    // below because they take their limits from the current target. This bottom entry stays for
    // the life of the canvas.
    targets_.push_back({screen, Affine{}, 0, 0, screen->w, screen->h});
    reset_clip();
    apply_window();
}

// Limits drawing on one image to a rectangle in its own pixels, apart from the clip. Any earlier
// window of the same image is removed first, so an image has one at most. A negative size counts
// as zero and leaves nothing to draw on.
void Canvas::set_window(const Image* img, int x, int y, int w, int h) {
    clear_window(img);
    if (img) windows_.push_back({img, x, y, x + std::max(w, 0), y + std::max(h, 0)});
    apply_window();
}

void Canvas::clear_window(const Image* img) {
    std::erase_if(windows_, [img](const Window& wd) { return wd.img == img; });
    apply_window();
}

// Recomputes the limits for the current target, so it has to run whenever the target or the window
// list changes. An image without a window gets its full area; on a target 640 wide a window from
// 600 to 700 is cut to 600..640. Using wx0_ and wy0_ as lower bounds keeps the far edges from
// crossing the near ones.
void Canvas::apply_window() {
    const Image& t = target();
    wx0_ = wy0_ = 0;
    wx1_ = t.w;
    wy1_ = t.h;
    for (const Window& wd : windows_) {
        if (wd.img != &t) continue;
        wx0_ = std::clamp(wd.x0, 0, t.w);
        wy0_ = std::clamp(wd.y0, 0, t.h);
        wx1_ = std::clamp(wd.x1, wx0_, t.w);
        wy1_ = std::clamp(wd.y1, wy0_, t.h);
    }
}

// Saves view and clip in the entry being left and starts the new target with an identity view and
// a full clip. Blend mode, mask, colour and alpha carry over. On false nothing was pushed, so the
// caller must not pop, or it would remove an outer target.
bool Canvas::push_target(Image* img) {
    if (!img || img->empty()) return false;
    targets_.back().view = view_;
    targets_.back().cx0 = cx0_; targets_.back().cy0 = cy0_;
    targets_.back().cx1 = cx1_; targets_.back().cy1 = cy1_;
    targets_.push_back({img, Affine{}, 0, 0, img->w, img->h});
    view_ = Affine{};
    reset_clip();
    apply_window();
    return true;
}

bool Canvas::pop_target() {
    // The screen entry at the bottom is not popped; the false tells the caller that its calls do
    // not balance.
    if (targets_.size() <= 1) return false;
    targets_.pop_back();
    const Target& t = targets_.back();
    view_ = t.view;
    cx0_ = t.cx0; cy0_ = t.cy0; cx1_ = t.cx1; cy1_ = t.cy1;
    // The screen may have been resized meanwhile.
    cx1_ = std::min(cx1_, t.img->w);
    // If this puts an edge before cx0_ or cy0_, the clip is empty, and raster's range test turns
    // that into no drawing.
    cy1_ = std::min(cy1_, t.img->h);
    apply_window();
    return true;
}

// Maps the world rectangle onto the whole target. From right to left: the view's centre moves to
// the origin, is turned, is scaled, and lands on the target's centre. With a target 640 wide, x =
// 100 and w = 320, the scale is 2 and world x 100 becomes (100 - 260) * 2 + 320 = 0. A zero size
// would divide by zero, so it selects the identity instead.
void Canvas::set_view(double x, double y, double w, double h, double angle, bool mirror_x, bool mirror_y) {
    if (w == 0 || h == 0) { set_identity(); return; }
    const Image& t = target();
    // Mirroring negates the scale. As the origin is the view's centre at that stage, the picture
    // flips in place.
    double sx = t.w / w * (mirror_x ? -1 : 1), sy = t.h / h * (mirror_y ? -1 : 1);
    view_ = Affine::translate(t.w / 2.0, t.h / 2.0) * Affine::scale(sx, sy) *
            Affine::rotate(angle) * Affine::translate(-(x + w / 2.0), -(y + h / 2.0));
}

void Canvas::set_identity() { view_ = Affine{}; }

void Canvas::set_colour_write(bool r, bool g, bool b, bool a) {
    wmask_ = (r ? 0xFFu : 0u) | (g ? 0xFF00u : 0u) | (b ? 0xFF0000u : 0u) | (a ? 0xFF000000u : 0u);
}

// The clip is in target pixels and ignores the view. The far edge is worked out from the x passed
// in, not the clamped one: x = -10 with w = 30 covers columns 0 to 19.
void Canvas::set_clip(int x, int y, int w, int h) {
    const Image& t = target();
    cx0_ = std::clamp(x, 0, t.w);
    cy0_ = std::clamp(y, 0, t.h);
    cx1_ = std::clamp(x + std::max(w, 0), cx0_, t.w);
    cy1_ = std::clamp(y + std::max(h, 0), cy0_, t.h);
}

void Canvas::reset_clip() {
    cx0_ = cy0_ = 0;
    cx1_ = target().w;
    cy1_ = target().h;
}

// Restores blending, mask, alpha test, colour, alpha and clip. View, targets, windows, font and
// text alignment are left as they are.
void Canvas::reset_state() {
    blend_ = BlendMode::normal;
    wmask_ = 0xFFFFFFFFu;
    atest_ = false;
    aref_ = 0;
    colour_ = 0xFFFFFF;
    alpha_ = 1;
    reset_clip();
}

// --- rasteriser ---------------------------------------------------------------------------------
// Every primitive is a parallelogram: the local rectangle [0, lw) x [0, lh) mapped onto the target.
// Each covered pixel centre is mapped back to local coordinates and handed to the shader, which
// may discard it (shapes inside the box) or return the source colour.

namespace {

// std::floor and std::ceil with fewer steps for the values that fit an integer (pixel positions,
// all but always): the same results, signed zeros aside, which nothing here tells apart.
inline double floor_px(double x) {
    if (!(std::fabs(x) < 0x1p52)) return std::floor(x);
    const double t = double(int64_t(x));
    return t > x ? t - 1 : t;
}
inline double ceil_px(double x) {
    if (!(std::fabs(x) < 0x1p52)) return std::ceil(x);
    const double t = double(int64_t(x));
    return t < x ? t + 1 : t;
}

// Narrows [k0, k1] to the steps k where 0 <= f + k * step < limit. The run found from the
// continuous coordinates is off by a pixel at most, and the valid steps form one interval, so
// trimming the ends is exact and cheaper than dividing.
inline void inside_run(int64_t f, int64_t step, int64_t limit, int64_t& k0, int64_t& k1) {
    // Testing k in 64 bits keeps f + k * step from overflowing. With f = -100, step = 65536 and
    // limit = 131072, the range 0..3 shrinks to 1..2. When no step fits, k0 ends up above k1,
    // which the caller reads as empty.
    auto in = [&](int64_t k) { int64_t p = f + k * step; return p >= 0 && p < limit; };
    while (k0 <= k1 && !in(k0)) ++k0;
    while (k1 >= k0 && !in(k1)) --k1;
}

// Generic blending of texels fetched one by one, multiplied by the draw's colour.
template <class Fetch>
inline void put_texels(const GenericBlend& bl, uint32_t* dst, int n, uint32_t mod, Fetch&& fetch) {
    for (int i = 0; i < n; ++i) {
        uint32_t t = fetch(i);
        bl.put(dst[i], mod == 0xFFFFFFFFu ? t : modulate(t, mod));
    }
}

} // namespace

template <class Blend, class Shader>
void Canvas::raster_with(const Affine& inv, const Span& ref, const Span& in, double lw, double lh, Shader& sh) {
    Image& img = target();
    const int x0 = in.x0, y0 = in.y0, x1 = in.x1, y1 = in.y1;
    Blend bl{};
    if constexpr (std::is_same_v<Blend, GenericBlend>)
        bl = GenericBlend{blend_, fsrc_, fdst_, wmask_, atest_, uint32_t(aref_)};
    constexpr bool kTexture = std::is_same_v<std::decay_t<Shader>, TexShader>;
    const double ua = inv.a, va = inv.c;
    const int iw = int(std::ceil(lw)) - 1, ih = int(std::ceil(lh)) - 1;
    if (inv.b == 0 && inv.c == 0) {
        // No rotation: the texel column depends on x alone, so it is looked up once per draw.
        // The tables are sized first and filled through plain pointers: growing thread-local
        // vectors a column at a time cost more than the columns themselves.
        thread_local std::vector<int> iut_store;
        thread_local std::vector<double> ut_store;
        if (iut_store.size() < size_t(x1 - x0)) {
            iut_store.resize(size_t(x1 - x0));
            ut_store.resize(size_t(x1 - x0));
        }
        int* const iut = iut_store.data();
        double* const ut = ut_store.data();
        int fx = -1, n = 0;
        for (int x = x0; x < x1; ++x) {
            double u = ua * (x + 0.5) + inv.tx;
            if (u < 0 || u >= lw) {
                if (fx >= 0) break;
                continue;
            }
            if (fx < 0) fx = x;
            iut[n] = std::min(int(u), iw);
            ut[n] = u;
            ++n;
        }
        if (fx < 0) return;
        if constexpr (kTexture) {
            // Unscaled draws read texel rows in place; others gather through the column table.
            bool direct = iut[n - 1] - iut[0] == n - 1;
            for (int i = 1; direct && i < n; ++i) direct = iut[size_t(i)] == iut[size_t(i - 1)] + 1;
            const uint32_t t0 = sh.px[size_t(sh.oy) * size_t(sh.stride) + size_t(sh.ox)];
            const uint32_t flat = sh.mod == 0xFFFFFFFFu ? t0 : modulate(t0, sh.mod);
            for (int y = y0; y < y1; ++y) {
                double v = inv.d * (y + 0.5) + inv.ty;
                if (v < 0 || v >= lh) continue;
                if constexpr (std::is_same_v<Blend, NormalBlend>) {
                    if (sh.uniform) {
                        blend_over_const(img.px.data() + size_t(y) * size_t(img.w) + size_t(fx), flat, n);
                        continue;
                    }
                }
                int iv = std::min(int(v), ih);
                const uint32_t* trow = sh.px + size_t(iv + sh.oy) * size_t(sh.stride) + size_t(sh.ox);
                uint32_t* row = img.px.data() + size_t(y) * size_t(img.w) + size_t(fx);
                if constexpr (std::is_same_v<Blend, NormalBlend>) {
                    size_t room = size_t(img.px.data() + img.px.size() - row);
                    if (direct) blend_over_span(row, room, trow + iut[0], n, sh.mod);
                    else blend_over_indexed(row, room, trow, iut, n, sh.mod);
                } else {
                    put_texels(bl, row, n, sh.mod, [&](int i) { return trow[iut[size_t(i)]]; });
                }
            }
            return;
        }
        for (int y = y0; y < y1; ++y) {
            double v = inv.d * (y + 0.5) + inv.ty;
            if (v < 0 || v >= lh) continue;
            int iv = std::min(int(v), ih);
            uint32_t* row = img.px.data() + size_t(y) * size_t(img.w) + size_t(fx);
            if constexpr (std::is_same_v<Blend, NormalBlend> && std::is_same_v<std::decay_t<Shader>, ConstShader>) {
                // Narrow runs (columns drawn one by one) are not worth a call.
                if (n < 8) for (int i = 0; i < n; ++i) bl.put(row[i], sh.k);
                else blend_over_const(row, sh.k, n);
                continue;
            }
            for (int i = 0; i < n; ++i) {
                uint32_t s;
                if (!sh(iut[size_t(i)], iv, ut[size_t(i)], v, s)) continue;
                bl.put(row[i], s);
            }
        }
        return;
    }
    const int32_t du = kTexture ? int32_t(std::lround(ua * 65536.0)) : 0;
    const int32_t dv = kTexture ? int32_t(std::lround(va * 65536.0)) : 0;
    const double rua = 1 / ua, rva = 1 / va;
    for (int y = y0; y < y1; ++y) {
        double py = y + 0.5;
        double ub = inv.a * 0.5 + inv.b * py + inv.tx;
        double vb = inv.c * 0.5 + inv.d * py + inv.ty;
        // The run of x whose centres map inside the part. Divisions are slow, so the bounds are
        // first found with reciprocals; only when a result lies too close to a rounding decision
        // for that to be safe are they redone with the divisions that define them.
        auto bounds = [&](auto quot, double& lo, double& hi) {
            lo = ref.x0;
            hi = ref.x1 - 1;
            auto limit = [&](double slope, double base, double len, double rs) {
                if (std::fabs(slope) < 1e-12) {
                    if (base < 0 || base >= len) hi = lo - 1;
                    return;
                }
                double xa = quot(-base, slope, rs), xb = quot(len - base, slope, rs);
                if (slope > 0) { lo = std::max(lo, xa); hi = std::min(hi, xb); }
                else { lo = std::max(lo, xb); hi = std::min(hi, xa); }
            };
            limit(ua, ub, lw, rua);
            limit(va, vb, lh, rva);
        };
        double lo, hi;
        bounds([](double n, double, double r) { return n * r; }, lo, hi);
        double c = ceil_px(lo - 1e-6), f = floor_px(hi + 1e-6);
        const double tol = 1e-10 * (1 + std::fabs(lo) + std::fabs(hi));
        double gc = c - (lo - 1e-6), gf = (hi + 1e-6) - f;  // both in [0, 1)
        if (gc < tol || gc > 1 - tol || gf < tol || gf > 1 - tol || std::fabs(hi - lo) <= tol) {
            bounds([](double n, double d, double) { return n / d; }, lo, hi);
            c = ceil_px(lo - 1e-6);
            f = floor_px(hi + 1e-6);
        }
        if (hi < lo) continue;
        // The run starts where the clip alone would start it (ir); a window only trims it.
        const int ir = std::max(ref.x0, int(c));
        int ix0 = std::max(x0, ir);
        int ix1 = std::min(x1 - 1, int(f));
        if (ix1 < ix0) continue;
        uint32_t* row = img.px.data() + size_t(y) * size_t(img.w);
        if constexpr (kTexture) {
            // Texture fetches step in 16.16 fixed point. The run where both stay inside the part
            // is solved for exactly, so the loop below needs no per-pixel test.
            int32_t fu = int32_t(floor_px((ub + ua * ir) * 65536.0)), fv = int32_t(floor_px((vb + va * ir) * 65536.0));
            int64_t k0 = int64_t(ix0) - ir, k1 = int64_t(ix1) - ir;
            inside_run(fu, du, (int64_t(iw) + 1) << 16, k0, k1);
            inside_run(fv, dv, (int64_t(ih) + 1) << 16, k0, k1);
            if (k1 < k0) continue;
            const int n = int(k1 - k0 + 1);
            // Inside the run both coordinates are non-negative, so unsigned steps are exact.
            uint32_t pu = uint32_t(fu + k0 * du), pv = uint32_t(fv + k0 * dv);
            const uint32_t* tex = sh.px + size_t(sh.oy) * size_t(sh.stride) + size_t(sh.ox);
            if constexpr (std::is_same_v<Blend, NormalBlend>) {
                uint32_t* dst = row + ir + k0;
                const size_t room = size_t(img.px.data() + img.px.size() - dst);
                if (sh.rows_alike) blend_over_stepped_row(dst, room, tex, iw + 1, pu, uint32_t(du), n, sh.mod);
                else blend_over_stepped(dst, room, tex, size_t(sh.stride), pu, pv, uint32_t(du), uint32_t(dv), n, sh.mod);
            } else {
                const size_t stride = size_t(sh.stride);
                put_texels(bl, row + ir + k0, n, sh.mod, [&](int i) {
                    uint32_t k = uint32_t(i);
                    return tex[size_t((pv + k * uint32_t(dv)) >> 16) * stride + size_t((pu + k * uint32_t(du)) >> 16)];
                });
            }
            continue;
        }
        double u = ub + ua * ir, v = vb + va * ir;
        if constexpr (std::is_same_v<Blend, NormalBlend> && std::is_same_v<std::decay_t<Shader>, ConstShader>) {
            // Adding the same step only ever moves u and v one way, so the centres that pass the
            // test below form one run, filled in vectors. Its ends are found from u + k ua directly
            // where the sums' rounding cannot change a test there, else with those very sums.
            auto fill = [&](int xs, int n) {
                if (n < 8) for (int i = 0; i < n; ++i) bl.put(row[xs + i], sh.k);
                else blend_over_const(row + xs, sh.k, n);
            };
            const double u0 = u, v0 = v;
            const double steps = double(ix1 - ir) + 2;
            const double eu = steps * (std::fabs(u0) + std::fabs(ua) * steps + 1) * 0x1p-50;
            const double ev = steps * (std::fabs(v0) + std::fabs(va) * steps + 1) * 0x1p-50;
            // +1 surely inside, -1 surely outside, 0 too close to tell.
            auto test = [&](int x) {
                const double k = double(x - ir), uu = u0 + ua * k, vv = v0 + va * k;
                if (uu < -eu || uu >= lw + eu || vv < -ev || vv >= lh + ev) return -1;
                if (uu >= eu && uu < lw - eu && vv >= ev && vv < lh - ev) return 1;
                return 0;
            };
            int xs = ix0, xe = ix1, t = 0;
            while (xs <= ix1 && (t = test(xs)) < 0) ++xs;
            if (xs > ix1) continue;
            if (t > 0) {
                while (xe > xs && (t = test(xe)) < 0) --xe;
                if (t > 0 || xe == xs) {
                    fill(xs, xe - xs + 1);
                    continue;
                }
            }
            for (int x = ir; x < ix0; ++x) u += ua, v += va;  // the same sums as from the run's start
            auto inside = [&] { return !(u < 0 || u >= lw || v < 0 || v >= lh); };
            int x = ix0;
            for (; x <= ix1 && !inside(); ++x) u += ua, v += va;
            const int from = x;
            for (; x <= ix1 && inside(); ++x) u += ua, v += va;
            fill(from, x - from);
            continue;
        }
        for (int x = ir; x < ix0; ++x) u += ua, v += va;  // the same sums as from the run's start
        for (int x = ix0; x <= ix1; ++x, u += ua, v += va) {
            if (u < 0 || u >= lw || v < 0 || v >= lh) continue;
            int iu = std::min(int(u), iw), iv = std::min(int(v), ih);
            uint32_t s;
            if (!sh(iu, iv, u, v, s)) continue;
            bl.put(row[x], s);
        }
    }
}

namespace {
// Held per thread and on at the start, so turning it off affects drawing on the calling thread
// only.
thread_local bool g_rasterising = true;
} // namespace

bool rasterising() { return g_rasterising; }

void Image::clear(uint32_t c) {
    if (g_rasterising) fill_span(px.data(), c, px.size());
}
void set_rasterising(bool on) { g_rasterising = on; }

// The way into the pixels for shapes, images and glyphs. The shader runs before this returns, so
// it may refer to the caller's locals. Empty sizes and matrices that cannot be inverted draw
// nothing.
template <class Shader>
void Canvas::raster(const Affine& m, double lw, double lh, Shader&& sh) {
    if (!g_rasterising || lw <= 0 || lh <= 0 || !finite_affine(m)) return;
    Affine inv = m.inverse();
    if (!finite_affine(inv)) return;
    double xs[4], ys[4];
    m.apply(0, 0, xs[0], ys[0]);
    m.apply(lw, 0, xs[1], ys[1]);
    m.apply(0, lh, xs[2], ys[2]);
    m.apply(lw, lh, xs[3], ys[3]);
    double minx = std::min({xs[0], xs[1], xs[2], xs[3]}), maxx = std::max({xs[0], xs[1], xs[2], xs[3]});
    double miny = std::min({ys[0], ys[1], ys[2], ys[3]}), maxy = std::max({ys[0], ys[1], ys[2], ys[3]});
    // Boxes wholly outside the clip leave here, before any corner is converted to int.
    if (maxx < cx0_ || maxy < cy0_ || minx > cx1_ || miny > cy1_) return;
    // Clipped as doubles: a huge scale puts the corners far beyond what an int holds.
    const Span ref{int(std::max(double(cx0_), std::floor(minx))), int(std::max(double(cy0_), std::floor(miny))),
                   int(std::min(double(cx1_), std::ceil(maxx) + 1)), int(std::min(double(cy1_), std::ceil(maxy) + 1))};
    // ref and in are half-open, so equal ends mean no pixels. Both are passed on because
    // raster_with needs the start the clip alone would give.
    const Span in{std::max(ref.x0, wx0_), std::max(ref.y0, wy0_), std::min(ref.x1, wx1_), std::min(ref.y1, wy1_)};
    if (in.x0 >= in.x1 || in.y0 >= in.y1) return;
    // Decided once per draw. NormalBlend ignores the write mask and the alpha test, so it may be
    // chosen only while neither has anything to do.
    if (blends_plainly())
        raster_with<NormalBlend>(inv, ref, in, lw, lh, sh);
    else
        raster_with<GenericBlend>(inv, ref, in, lw, lh, sh);
}

// A local point is scaled, then turned, then moved to (x, y), and last passed through the view.
Affine Canvas::model(double x, double y, double xs, double ys, double angle) const {
    return view_ * Affine::translate(x, y) * Affine::rotate(angle) * Affine::scale(xs, ys);
}

// --- primitives ---------------------------------------------------------------------------------

namespace {
struct RectBox { double x, y, w, h; };
// Accepts the corners in either order and counts both as covered, hence the + 1: from (10, 5) to
// (12, 5) is 3 wide and 1 high.
RectBox box_of(double x1, double y1, double x2, double y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1) + 1, std::fabs(y2 - y1) + 1};
}
} // namespace

void Canvas::fill_quad(const Affine& m, double lw, double lh, const uint32_t c[4]) {
    if (c[0] == c[1] && c[1] == c[2] && c[2] == c[3]) {
        raster(m, lw, lh, ConstShader{c[0]});
    } else if (c[0] == c[1] && c[2] == c[3]) {
        // Top to bottom: with equal corners across, corner_colour does not depend on u at all
        // (each row's blend of equal ends is that end exactly), so a row's colour is worked out
        // once, for the pixels that share its v, and the picture is the same.
        double last_v = NAN;
        uint32_t last = 0;
        raster(m, lw, lh, [c, lh, &last_v, &last](int, int, double, double v, uint32_t& o) {
            if (v != last_v) {
                last = corner_colour(c, 0, v / lh);
                last_v = v;
            }
            o = last;
            return true;
        });
    } else {
        raster(m, lw, lh, [c, lw, lh](int, int, double u, double v, uint32_t& o) {
            o = corner_colour(c, u / lw, v / lh);
            return true;
        });
    }
}

void Canvas::fill_rect_world(double x, double y, double w, double h) {
    uint32_t k = with_alpha(colour_, alpha_);
    uint32_t c[4] = {k, k, k, k};
    fill_quad(view_ * Affine::translate(x, y), w, h, c);
}

// The point is one world unit in size, so a view that doubles the scale makes it 2 by 2 pixels.
void Canvas::draw_point(double x, double y) { fill_rect_world(x, y, 1, 1); }

void Canvas::draw_rectangle(double x1, double y1, double x2, double y2, bool outline) {
    draw_rectangle_colour(x1, y1, x2, y2, colour_, colour_, colour_, colour_, outline);
}

void Canvas::draw_rectangle_colour(double x1, double y1, double x2, double y2, uint32_t c_tl, uint32_t c_tr,
                                   uint32_t c_br, uint32_t c_bl, bool outline) {
    RectBox r = box_of(x1, y1, x2, y2);
    uint32_t c[4] = {with_alpha(c_tl, alpha_), with_alpha(c_tr, alpha_), with_alpha(c_br, alpha_),
                     with_alpha(c_bl, alpha_)};
    Affine m = view_ * Affine::translate(r.x, r.y);
    if (!outline) { fill_quad(m, r.w, r.h, c); return; }
    double lw = r.w, lh = r.h;
    raster(m, lw, lh, [c, lw, lh](int, int, double u, double v, uint32_t& o) {
        // Drops the inside and leaves a border one local unit thick, which the view scales along
        // with the shape. A rectangle 2 wide or less has no inside and comes out solid.
        if (u >= 1 && u < lw - 1 && v >= 1 && v < lh - 1) return false;
        o = corner_colour(c, u / lw, v / lh);
        return true;
    });
}

void Canvas::draw_rectangle_gradient(double x1, double y1, double x2, double y2, uint32_t c1, uint32_t c2,
                                     bool vertical) {
    // Corners go clockwise from the top left. The vertical form gives c1 to both top corners, the
    // other one gives it to both left corners.
    if (vertical) draw_rectangle_colour(x1, y1, x2, y2, c1, c1, c2, c2);
    else draw_rectangle_colour(x1, y1, x2, y2, c1, c2, c2, c1);
}

void Canvas::draw_roundrect(double x1, double y1, double x2, double y2, double radius, bool outline) {
    RectBox r = box_of(x1, y1, x2, y2);
    double w = r.w, h = r.h;
    // A radius above half the shorter side would make the corner centres cross and hand std::clamp
    // a lower bound above its upper one.
    double rad = std::clamp(radius, 0.0, std::min(w, h) / 2);
    auto inside = [w, h](double u, double v, double inset, double rr) {
        if (u < inset || v < inset || u >= w - inset || v >= h - inset) return false;
        if (rr <= 0) return true;
        // (qx, qy) is the nearest point of the rectangle formed by the corner centres. Next to a
        // straight side one difference is 0, so only corners are rounded. In a 20 by 20 box with
        // radius 5, the point (1, 1) has its centre at (5, 5) and fails with 16 + 16 = 32 > 25.
        double qx = std::clamp(u, inset + rr, w - inset - rr), qy = std::clamp(v, inset + rr, h - inset - rr);
        return (u - qx) * (u - qx) + (v - qy) * (v - qy) <= rr * rr;
    };
    uint32_t k = with_alpha(colour_, alpha_);
    raster(view_ * Affine::translate(r.x, r.y), w, h,
           [=](int, int, double u, double v, uint32_t& o) {
               if (!inside(u, v, 0, rad)) return false;
               // The outline is the shape minus the same shape moved in by one unit. The radius
               // shrinks by one too, so both arcs share a centre and the border keeps its
               // thickness.
               if (outline && inside(u, v, 1, std::max(0.0, rad - 1))) return false;
               o = k;
               return true;
           });
}

void Canvas::draw_line(double x1, double y1, double x2, double y2, double width) {
    draw_line_colour(x1, y1, x2, y2, width, colour_, colour_);
}

void Canvas::draw_line_colour(double x1, double y1, double x2, double y2, double width, uint32_t c1, uint32_t c2) {
    if (width <= 0) return;
    double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
    double ux = 1, uy = 0;
    if (len > 0) { ux = dx / len; uy = dy / len; }
    double px = -uy, py = ux;  // across the line
    double ox = x1 + 0.5 - 0.5 * ux - width / 2 * px, oy = y1 + 0.5 - 0.5 * uy - width / 2 * py;
    Affine m = view_ * Affine{ux, px, ox, uy, py, oy};
    uint32_t a = with_alpha(c1, alpha_), b = with_alpha(c2, alpha_);
    if (a == b) {
        raster(m, len + 1, width, ConstShader{a});
    } else {
        raster(m, len + 1, width, [a, b, len](int, int, double u, double, uint32_t& o) {
            o = lerp_colour(a, b, len > 0 ? std::clamp((u - 0.5) / len, 0.0, 1.0) : 0.0);
            return true;
        });
    }
}

void Canvas::draw_ellipse(double x1, double y1, double x2, double y2, bool outline) {
    RectBox r = box_of(x1, y1, x2, y2);
    double cx = r.w / 2, cy = r.h / 2, rx = r.w / 2, ry = r.h / 2;
    double irx = rx - 1, iry = ry - 1;
    uint32_t k = with_alpha(colour_, alpha_);
    const bool ring = outline && irx > 0 && iry > 0;
    // The squares of the column's and the row's terms are the same for every pixel that shares
    // its u or its v, so each is worked out once (the divisions were most of an ellipse's cost);
    // the sums and tests are the very ones of the pixel-by-pixel form.
    // Columns are looked up by their texel column, wrapped into a table of fixed size (a huge box
    // only recomputes more often).
    // Each draw has a number of its own, so the table needs no clearing.
    struct Col { double u = 0, ex2 = 0, ix2 = 0; uint64_t draw = 0; };
    constexpr size_t kCols = 2048;
    thread_local std::vector<Col> cols(kCols);
    thread_local uint64_t draws = 0;
    const uint64_t draw = ++draws;
    double last_v = NAN, ey2 = 0, iy2 = 0;
    raster(view_ * Affine::translate(r.x, r.y), r.w, r.h, [&](int iu, int, double u, double v, uint32_t& o) {
        if (!(v == last_v)) {
            last_v = v;
            const double ey = (v - cy) / ry;
            ey2 = ey * ey;
            if (ring) {
                const double iy = (v - cy) / iry;
                iy2 = iy * iy;
            }
        }
        Col& c = cols[size_t(iu) % kCols];
        if (c.draw != draw || !(c.u == u)) {
            c.draw = draw;
            c.u = u;
            const double ex = (u - cx) / rx;
            c.ex2 = ex * ex;
            if (ring) {
                const double ix = (u - cx) / irx;
                c.ix2 = ix * ix;
            }
        }
        if (c.ex2 + ey2 > 1) return false;
        if (ring && c.ix2 + iy2 < 1) return false;
        o = k;
        return true;
    });
}

void Canvas::draw_circle(double cx, double cy, double r, bool outline) {
    // The box counts both edges, so the diameter is 2r + 1: a radius of 5 around 10 covers 5 to
    // 15, which is 11 units.
    draw_ellipse(cx - r, cy - r, cx + r, cy + r, outline);
}

void Canvas::draw_triangle(double x1, double y1, double x2, double y2, double x3, double y3, bool outline) {
    if (outline) {
        draw_line(x1, y1, x2, y2);
        draw_line(x2, y2, x3, y3);
        draw_line(x3, y3, x1, y1);
        return;
    }
    // No unit is added to the box here, unlike box_of, because the corners are exact points and
    // the edge tests decide on pixel centres.
    double bx = std::min({x1, x2, x3}), by = std::min({y1, y2, y3});
    double w = std::max({x1, x2, x3}) - bx, h = std::max({y1, y2, y3}) - by;
    // Twice the signed area: (0, 0), (4, 0), (0, 4) gives 16, and swapping two corners gives -16.
    // Its sign makes the edge tests work for either winding, and zero means the corners lie on one
    // line.
    double area = (x2 - x1) * (y3 - y1) - (y2 - y1) * (x3 - x1);
    if (area == 0) return;
    double sg = area > 0 ? 1 : -1;
    uint32_t k = with_alpha(colour_, alpha_);
    auto edge = [](double ax, double ay, double bx2, double by2, double px, double py) {
        return (bx2 - ax) * (py - ay) - (by2 - ay) * (px - ax);
    };
    raster(view_ * Affine::translate(bx, by), w, h, [=](int, int, double u, double v, uint32_t& o) {
        double px = u + bx, py = v + by;
        // Only negative values reject, so a pixel centre lying exactly on an edge belongs to the
        // triangle.
        if (sg * edge(x1, y1, x2, y2, px, py) < 0 || sg * edge(x2, y2, x3, y3, px, py) < 0 ||
            sg * edge(x3, y3, x1, y1, px, py) < 0)
            return false;
        o = k;
        return true;
    });
}

// --- sprites and images -------------------------------------------------------------------------

void Canvas::draw_image_general(const Image& img, int left, int top, int w, int h, double ox, double oy,
                                double x, double y, double xscale, double yscale, double angle, uint32_t blend,
                                double alpha) {
    draw_part(img, left, top, w, h, ox, oy, x, y, xscale, yscale, angle, blend, alpha, false);
}

void Canvas::draw_part(const Image& img, int left, int top, int w, int h, double ox, double oy, double x, double y,
                       double xscale, double yscale, double angle, uint32_t blend, double alpha, bool rows_alike) {
    if (img.empty()) return;
    // Clip the part to the image, moving the origin with it.
    if (left < 0) { w += left; ox += left; left = 0; }
    if (top < 0) { h += top; oy += top; top = 0; }
    w = std::min(w, img.w - left);
    h = std::min(h, img.h - top);
    if (w <= 0 || h <= 0 || xscale == 0 || yscale == 0) return;
    Affine m = model(x, y, xscale, yscale, angle) * Affine::translate(-ox, -oy);
    TexShader sh{img.px.data(), img.w, left, top, rgba(blend, alpha)};
    sh.rows_alike = rows_alike;
    // A flat colour stretched over much of the screen (covers, tints) is filled row by row.
    if (g_rasterising && (w * h <= 1024 || std::fabs(xscale * yscale) >= 4)) sh.uniform = uniform_part(img, left, top, w, h);
    raster(m, w, h, sh);
}

void Canvas::draw_sprite(const Sprite& s, int frame, double x, double y, double xscale, double yscale,
                         double angle, uint32_t blend, double alpha) {
    int n = s.frame_count();
    if (n == 0) return;
    int f = ((frame % n) + n) % n;
    const Image& img = s.frames[size_t(f)];
    draw_part(img, 0, 0, img.w, img.h, s.xorigin, s.yorigin, x, y, xscale, yscale, angle, blend, alpha, s.rows_alike(f));
}

void Canvas::draw_sprite_part(const Sprite& s, int frame, int left, int top, int w, int h, double x, double y,
                              double xscale, double yscale, uint32_t blend, double alpha) {
    int n = s.frame_count();
    if (n == 0) return;
    int f = ((frame % n) + n) % n;
    // The sprite's own origin is not used: (x, y) is the top left corner of the part.
    draw_image_general(s.frames[size_t(f)], left, top, w, h, 0, 0, x, y, xscale, yscale, 0, blend, alpha);
}

void Canvas::draw_image(const Image& img, double x, double y, double xscale, double yscale, double angle,
                        uint32_t blend, double alpha) {
    draw_image_general(img, 0, 0, img.w, img.h, 0, 0, x, y, xscale, yscale, angle, blend, alpha);
}

void Canvas::draw_image_part(const Image& img, int left, int top, int w, int h, double x, double y, double xscale,
                             double yscale, uint32_t blend, double alpha) {
    draw_image_general(img, left, top, w, h, 0, 0, x, y, xscale, yscale, 0, blend, alpha);
}

// --- text ---------------------------------------------------------------------------------------

void Canvas::draw_text(double x, double y, std::string_view utf8) {
    if (!font_) return;
    draw_text_ext(*font_, x, y, utf8, 1, 1, 0, colour_, colour_, colour_, colour_, alpha_);
}

void Canvas::draw_text_ext(double x, double y, std::string_view utf8, double xscale, double yscale, double angle,
                           uint32_t c_tl, uint32_t c_tr, uint32_t c_br, uint32_t c_bl, double alpha) {
    if (!font_) return;
    draw_text_ext(*font_, x, y, utf8, xscale, yscale, angle, c_tl, c_tr, c_br, c_bl, alpha);
}

// Lays the text out in unscaled font units relative to (x, y) and lets `base` scale and turn the
// result, so a rotated text turns as one block about its anchor.
void Canvas::draw_text_ext(Font& f, double x, double y, std::string_view utf8, double xscale, double yscale,
                           double angle, uint32_t c_tl, uint32_t c_tr, uint32_t c_br, uint32_t c_bl, double alpha) {
    if (!g_rasterising || utf8.empty() || xscale == 0 || yscale == 0) return;
    const int lh = f.line_height();
    // A newline at the end counts as one more line, which moves text aligned to the middle or
    // bottom upwards.
    int lines = 1 + int(std::count(utf8.begin(), utf8.end(), '\n'));
    int total_h = lines * lh;
    int voff = valign_ == VAlign::top ? 0 : valign_ == VAlign::middle ? -(total_h / 2) : -total_h;
    Affine base = model(x, y, xscale, yscale, angle);
    uint32_t c[4] = {rgba(c_tl, alpha), rgba(c_tr, alpha), rgba(c_br, alpha), rgba(c_bl, alpha)};
    bool flat = c[0] == c[1] && c[1] == c[2] && c[2] == c[3];

    size_t start = 0;
    for (int li = 0; li < lines; ++li) {
        size_t end = utf8.find('\n', start);
        if (end == std::string_view::npos) end = utf8.size();
        std::string_view line = utf8.substr(start, end - start);
        // After the last line this points past the end of the text, where substr would throw. The
        // loop is bounded by the line count, so the value is not used again.
        start = end + 1;
        int lw = f.line_width(line);
        // Alignment is worked out per line, so lines of different width are centred or
        // right-aligned independently. The halves are whole numbers: a width of 15 shifts by 7.
        int hoff = halign_ == HAlign::left ? 0 : halign_ == HAlign::centre ? -(lw / 2) : -lw;
        int ly = voff + li * lh;
        int pen = 0;
        for (size_t i = 0; i < line.size();) {
            // The loop header has no increment; utf8_next moves i past the character it reads.
            const Glyph& g = f.glyph(utf8_next(line, i));
            if (!g.img.empty()) {
                int gx = pen + g.left;
                Affine m = base * Affine::translate(hoff + gx, ly + g.top);
                if (flat) {
                    raster(m, g.img.w, g.img.h, TexShader{g.img.px.data(), g.img.w, 0, 0, c[0]});
                } else {
                    // Tint a copy of the glyph once, so scaled text pays per texel, not per pixel.
                    thread_local Image tinted;
                    // The buffer is kept between glyphs. Its size has to be set by hand before
                    // tint_glyph writes into it.
                    tinted.w = g.img.w;
                    tinted.h = g.img.h;
                    tinted.px.resize(g.img.px.size());
                    // Colours run over the width and height of a single line, so the gradient
                    // starts again on the next one. The fallback to 1 avoids a division by zero.
                    tint_glyph(g.img, tinted, c, gx, g.top, lw > 0 ? lw : 1, lh > 0 ? lh : 1);
                    // Colour and alpha are already in the texels, so the draw multiplies by all
                    // ones; passing a corner colour again would apply it twice.
                    raster(m, tinted.w, tinted.h, TexShader{tinted.px.data(), tinted.w, 0, 0, 0xFFFFFFFFu});
                }
            }
            // Characters without pixels advance the pen too, which is what makes room for spaces.
            pen += g.advance;
        }
    }
}

// --- read back ----------------------------------------------------------------------------------

void copy_region(const Image& src, int sx, int sy, int w, int h, Image& dst, int dx, int dy) {
    // Copies raw pixels, alpha included, without blending and without regard to view, clip or
    // window.
    if (!g_rasterising) return;
    // Cutting one side moves the other by the same amount so that pixels keep their partners: sx =
    // -2 with w = 10 and dx = 0 becomes sx = 0, w = 8, dx = 2. The cuts for dx and dy below only
    // raise sx and sy, so these stay non-negative.
    if (sx < 0) { w += sx; dx -= sx; sx = 0; }
    if (sy < 0) { h += sy; dy -= sy; sy = 0; }
    if (dx < 0) { w += dx; sx -= dx; dx = 0; }
    if (dy < 0) { h += dy; sy -= dy; dy = 0; }
    // Limits the size to what is left in both images from the adjusted corners. The result is
    // negative when a corner lies beyond an image, and the next test catches that.
    w = std::min({w, src.w - sx, dst.w - dx});
    h = std::min({h, src.h - sy, dst.h - dy});
    if (w <= 0 || h <= 0) return;
    for (int y = 0; y < h; ++y)
        std::copy_n(src.px.begin() + ptrdiff_t(size_t(sy + y) * size_t(src.w) + size_t(sx)), w,
                    dst.px.begin() + ptrdiff_t(size_t(dy + y) * size_t(dst.w) + size_t(dx)));
}

} // namespace bw::gfx
