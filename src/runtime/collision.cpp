/*
 * Answers overlap questions about instances by building a fresh Shape from an instance's current
 * position, scale, angle and frame. Tests go from cheap to costly: bounding boxes first, then a
 * separating axis test on the rotated corners or, once a precise mask is involved, points mapped
 * back into sprite pixels. The id-returning queries hand such a test to first_of, which stops at
 * the first match.
 */
#include "runtime/collision.h"

#include <algorithm>
#include <cmath>

#include "runtime/angles.h"
#include "runtime/assets.h"
#include "runtime/runtime.h"

namespace bw {

namespace {


// The mask in world space: the sprite box corners under scale and rotation, plus the
// inverse transform for precise masks.
struct Shape {
    const gfx::Sprite* spr = nullptr;
    int frame = 0;
    double cx[4], cy[4];  // corners, in order around the box
    Box aabb;
    // For a point shape only ox and oy are set, so code must check `point` before it uses the
    // scales, the angle or the corners.
    double ox, oy, xs, ys, c, s;  // origin in world, scales, cos/sin of the angle
    bool precise = false;
    bool point = false;
};

const gfx::Sprite* mask_sprite(const Instance& i) {
    // A negative mask_index falls back to the drawn sprite. A sprite whose box is empty (right <
    // left or bottom < top) counts as no mask, just like a null one.
    int m = i.mask_index >= 0 ? i.mask_index : i.sprite_index;
    const gfx::Sprite* s = Assets::get().sprite(m);
    return s && s->bbox_right >= s->bbox_left && s->bbox_bottom >= s->bbox_top ? s : nullptr;
}

Shape shape_of(const Instance& i) {
    Shape sh;
    sh.spr = mask_sprite(i);
    sh.ox = i.x; sh.oy = i.y;
    if (!sh.spr) {
        sh.point = true;
        sh.aabb = {i.x, i.y, i.x, i.y};
        return sh;
    }
    const gfx::Sprite& s = *sh.spr;
    sh.xs = i.image_xscale; sh.ys = i.image_yscale;
    double a = deg_to_rad(i.image_angle);
    sh.c = std::cos(a); sh.s = std::sin(a);
    // Box edges in sprite-local pixels relative to the origin; right/bottom edges are inclusive pixels.
    double l = s.bbox_left - s.xorigin, r = s.bbox_right + 1 - s.xorigin;
    // The + 1 takes in the whole last pixel: rows 0 to 15 with yorigin 8 give edges -8 and 8,
    // sixteen pixels high.
    double t = s.bbox_top - s.yorigin, b = s.bbox_bottom + 1 - s.yorigin;
    double lx[4] = {l, r, r, l}, ly[4] = {t, t, b, b};
    for (int k = 0; k < 4; ++k) {
        double px = lx[k] * sh.xs, py = ly[k] * sh.ys;
        // Counterclockwise on screen with y down.
        sh.cx[k] = sh.ox + px * sh.c + py * sh.s;
        // At 90 degrees the offset (10, 0) lands at (ox, oy - 10), which is up on screen.
        sh.cy[k] = sh.oy - px * sh.s + py * sh.c;
    }
    // Rotation or a negative scale can make any corner the leftmost or topmost, so all four are
    // searched.
    sh.aabb = {*std::min_element(sh.cx, sh.cx + 4), *std::min_element(sh.cy, sh.cy + 4),
               *std::max_element(sh.cx, sh.cx + 4), *std::max_element(sh.cy, sh.cy + 4)};
    sh.precise = s.precise && !s.masks.empty();
    // The index wraps: 5.7 with 4 frames gives 5 % 4 = 1. The check on image_number avoids a
    // modulo by zero, and a negative remainder becomes frame 0 below.
    sh.frame = i.image_number() > 0 ? int(std::floor(i.image_index)) % i.image_number() : 0;
    if (sh.frame < 0) sh.frame = 0;
    return sh;
}

// World point to sprite pixel coordinates.
void to_local(const Shape& sh, double px, double py, double& lx, double& ly) {
    // Undoes shape_of in reverse order: move to the origin, rotate back, divide by the scale. A
    // zero scale can't be divided by, so 1e9 puts the point far outside the sprite box.
    double dx = px - sh.ox, dy = py - sh.oy;
    double ux = dx * sh.c - dy * sh.s, uy = dx * sh.s + dy * sh.c;
    lx = (sh.xs != 0 ? ux / sh.xs : 1e9) + sh.spr->xorigin;
    ly = (sh.ys != 0 ? uy / sh.ys : 1e9) + sh.spr->yorigin;
}

bool shape_contains(const Shape& sh, double px, double py) {
    if (sh.point) return std::fabs(px - sh.ox) < 0.5 && std::fabs(py - sh.oy) < 0.5;
    if (px < sh.aabb.l || px > sh.aabb.r || py < sh.aabb.t || py > sh.aabb.b) return false;
    double lx, ly;
    to_local(sh, px, py, lx, ly);
    const gfx::Sprite& s = *sh.spr;
    // The far edges are exclusive here: with bbox_right 15, a local x of 15.9 is in and 16 is out,
    // so the floored pixel stays within the box.
    if (lx < s.bbox_left || ly < s.bbox_top || lx >= s.bbox_right + 1 || ly >= s.bbox_bottom + 1) return false;
    if (!sh.precise) return true;
    int ix = int(std::floor(lx)), iy = int(std::floor(ly));
    if (ix < 0 || iy < 0 || ix >= s.width || iy >= s.height) return false;
    // A sprite with fewer masks than frames uses its last mask for the remaining frames.
    const auto& m = s.masks[size_t(std::min(sh.frame, int(s.masks.size()) - 1))];
    return m[size_t(iy) * size_t(s.width) + size_t(ix)] != 0;
}

bool boxes_overlap(const Box& a, const Box& b) { return a.l <= b.r && b.l <= a.r && a.t <= b.b && b.t <= a.b; }

// Separating axis test of two convex quads (or a segment, given as a degenerate quad).
bool quads_overlap(const double* ax, const double* ay, const double* bx, const double* by) {
    const double* xs[2] = {ax, bx};
    const double* ys[2] = {ay, by};
    for (int q = 0; q < 2; ++q) {
        for (int e = 0; e < 4; ++e) {
            int n = (e + 1) % 4;
            double nx = ys[q][n] - ys[q][e], ny = xs[q][e] - xs[q][n];
            // A segment or a point has zero-length sides. Their zero normal would project
            // everything to 0, and the test below would then report a gap that isn't there.
            if (nx == 0 && ny == 0) continue;
            double amin = 1e300, amax = -1e300, bmin = 1e300, bmax = -1e300;
            for (int k = 0; k < 4; ++k) {
                double pa = ax[k] * nx + ay[k] * ny, pb = bx[k] * nx + by[k] * ny;
                amin = std::min(amin, pa); amax = std::max(amax, pa);
                bmin = std::min(bmin, pb); bmax = std::max(bmax, pb);
            }
            // Equal bounds count as apart, so boxes spanning 0 to 16 and 16 to 32 touch without
            // overlapping. The normals needn't be unit length, since both shapes are projected on
            // the same one.
            if (amax <= bmin || bmax <= amin) return false;
        }
    }
    return true;
}

// Samples pixel centres of a region (clamped into it) against a predicate: the test used
// when a precise mask is involved.
template <class F> bool any_pixel(const Box& region, F&& f) {
    int x0 = int(std::floor(region.l)), x1 = int(std::floor(region.r));
    int y0 = int(std::floor(region.t)), y1 = int(std::floor(region.b));
    for (int yy = y0; yy <= y1; ++yy) {
        // Clamping keeps a sample inside a region thinner than a pixel: for 2.7 to 2.9 the centre
        // 2.5 becomes 2.7. std::clamp needs ordered bounds, which callers ensure by checking
        // boxes_overlap first.
        double py = std::clamp(yy + 0.5, region.t, region.b);
        for (int xx = x0; xx <= x1; ++xx)
            if (f(std::clamp(xx + 0.5, region.l, region.r), py)) return true;
    }
    return false;
}

template <class Pred> int first_of(int type, const Instance* notme, Pred&& pred) {
    const Instance* hit = rt().find_first(type, [&](Instance* i) { return i != notme && pred(*i); });
    return hit ? hit->id : kNoone;
}

}  // namespace

Box instance_box(const Instance& i) { return shape_of(i).aabb; }
bool instance_has_mask(const Instance& i) { return mask_sprite(i) != nullptr; }

bool point_in_instance(const Instance& i, double px, double py) { return shape_contains(shape_of(i), px, py); }

bool rect_meets_instance(const Instance& i, double x1, double y1, double x2, double y2) {
    Shape sh = shape_of(i);
    // An instance without a mask never meets an area or a line, though point_in_instance still
    // accepts points within half a pixel of it.
    if (sh.point) return false;
    Box r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (!boxes_overlap(r, sh.aabb)) return false;
    if (sh.precise) {
        Box reg{std::max(r.l, sh.aabb.l), std::max(r.t, sh.aabb.t), std::min(r.r, sh.aabb.r), std::min(r.b, sh.aabb.b)};
        return any_pixel(reg, [&](double px, double py) { return shape_contains(sh, px, py); });
    }
    double rx[4] = {r.l, r.r, r.r, r.l}, ry[4] = {r.t, r.t, r.b, r.b};
    // A one-point rectangle on the left edge of an unrotated, unflipped mask fails the axis test,
    // where touching is no overlap, but shape_contains accepts it.
    return quads_overlap(rx, ry, sh.cx, sh.cy) || (r.l == r.r && r.t == r.b && shape_contains(sh, r.l, r.t));
}

bool line_meets_instance(const Instance& i, double x1, double y1, double x2, double y2) {
    Shape sh = shape_of(i);
    if (sh.point) return false;
    Box lb{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (!boxes_overlap(lb, sh.aabb)) return false;
    if (!sh.precise) {
        // The segment becomes a flat quad: corners 1 and 2 coincide, as do 3 and 0, and the axis
        // test skips those empty sides.
        double sx[4] = {x1, x2, x2, x1}, sy[4] = {y1, y2, y2, y1};
        return quads_overlap(sx, sy, sh.cx, sh.cy) || shape_contains(sh, x1, y1);
    }
    // Precise masks: walk the segment in half-pixel steps.
    double len = std::hypot(x2 - x1, y2 - y1);
    // A length of 10 gives 20 steps and 21 samples, both ends included. At least one step avoids
    // dividing by zero when the ends coincide.
    int steps = std::max(1, int(std::ceil(len * 2)));
    for (int k = 0; k <= steps; ++k) {
        double t = double(k) / steps;
        if (shape_contains(sh, x1 + (x2 - x1) * t, y1 + (y2 - y1) * t)) return true;
    }
    return false;
}

bool instances_meet(const Instance& a, const Instance& b) {
    Shape sa = shape_of(a), sb = shape_of(b);
    if (sa.point || sb.point) return false;
    if (!boxes_overlap(sa.aabb, sb.aabb)) return false;
    if (!sa.precise && !sb.precise) return quads_overlap(sa.cx, sa.cy, sb.cx, sb.cy);
    Box reg{std::max(sa.aabb.l, sb.aabb.l), std::max(sa.aabb.t, sb.aabb.t), std::min(sa.aabb.r, sb.aabb.r),
            std::min(sa.aabb.b, sb.aabb.b)};
    // One precise mask is enough to get here; the other instance may still answer by its box
    // alone.
    return any_pixel(reg, [&](double px, double py) { return shape_contains(sa, px, py) && shape_contains(sb, px, py); });
}

int collision_point(double x, double y, int type, const Instance* notme) {
    return first_of(type, notme, [&](const Instance& i) { return point_in_instance(i, x, y); });
}

int collision_rectangle(double x1, double y1, double x2, double y2, int type, const Instance* notme) {
    return first_of(type, notme, [&](const Instance& i) { return rect_meets_instance(i, x1, y1, x2, y2); });
}

int collision_line(double x1, double y1, double x2, double y2, int type, const Instance* notme) {
    return first_of(type, notme, [&](const Instance& i) { return line_meets_instance(i, x1, y1, x2, y2); });
}

int instance_place(Instance& inst, double x, double y, int type) {
    double ox = inst.x, oy = inst.y;
    // shape_of reads the position from the instance itself, so it is moved for the length of the
    // search and put back before returning. Passing it as `notme` keeps it from meeting itself.
    inst.x = x; inst.y = y;
    int hit = first_of(type, &inst, [&](const Instance& i) { return instances_meet(inst, i); });
    inst.x = ox; inst.y = oy;
    return hit;
}

bool place_meeting(Instance& inst, double x, double y, int type) { return instance_place(inst, x, y, type) != kNoone; }

}  // namespace bw
