/*
 * Creates, moves and draws particles kept in one list, parts_. create appends to it, and emit
 * calls create with positions picked inside an emitter's region, for bursts and for streams. step
 * ages and moves what is there, drops the expired and then runs the streams, while draw changes no
 * particle and works out colour, alpha and size wiggle from its age. Emitters go by their index in
 * emitters_, and a call with an unknown or removed index returns false and changes nothing.
 */
#include "gfx/particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gfx/canvas.h"

namespace bw::gfx {

namespace {

constexpr double kWigglePeriod = 16;

// The phase is a fraction of a turn and the period is counted in steps: phase 0.25 gives +amount
// at age 0 and -amount at age 8.
double wiggle(const Particle& p, double amount) {
    if (amount == 0) return 0;
    return amount * std::sin(2 * std::numbers::pi * (p.phase + p.age / kWigglePeriod));
}

// Blends the three colour channels and leaves the top byte 0, as alpha travels separately. t must
// stay within 0..1, or a channel could spill into its neighbour.
uint32_t mix(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        double x = (a >> sh) & 255, y = (b >> sh) & 255;
        out |= uint32_t(std::lround(x + (y - x) * t)) << sh;
    }
    return out;
}

const Image& pixel_image() {
    static const Image img(1, 1, 0xFFFFFFFFu);
    return img;
}

} // namespace

const Image& particle_cloud_image() {
    static const Image img = [] {
        Image m(64, 64, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                double dx = (x + 0.5 - 32) / 32, dy = (y + 0.5 - 32) / 32;
                double r = std::sqrt(dx * dx + dy * dy);
                if (r >= 1) continue;
                // Squaring makes the edge fade out softly. The four middle pixels have r near
                // 0.022, so their alpha is 244, not 255.
                double a = (1 - r) * (1 - r);
                m.at(x, y) = 0xFFFFFFu | (uint32_t(std::lround(a * 255)) << 24);
            }
        return m;
    }();
    return img;
}

double ParticleSystem::random01() {
    if (rand_fn_) {
        double v = rand_fn_();
        // Keeps a supplied generator below 1, since a 1 would let create pick a life of hi + 1.
        return v < 0 ? 0 : v >= 1 ? std::nextafter(1.0, 0.0) : v;
    }
    // splitmix64: small, fast, and identical on every platform.
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits fill a double's precision exactly, so the result can't round up to 1.
    return double(z >> 11) * (1.0 / 9007199254740992.0);
}

void ParticleSystem::create(const ParticleTypePtr& type, double x, double y, int n) {
    if (!type) return;
    const ParticleType& t = *type;
    for (int i = 0; i < n; ++i) {
        Particle p;
        p.type = type;
        p.x = x;
        p.y = y;
        // Swapped limits are put in order and a life is at least 1: limits 5 and 3 give 3, 4 or 5,
        // equally likely.
        int lo = std::max(1, std::min(t.life_min, t.life_max)), hi = std::max(lo, std::max(t.life_min, t.life_max));
        p.life = lo + int(random01() * (hi - lo + 1));
        p.size = range(t.size_min, t.size_max);
        p.dir = range(t.dir_min, t.dir_max);
        p.speed = range(t.speed_min, t.speed_max);
        p.phase = random01();
        parts_.push_back(std::move(p));
    }
}

int ParticleSystem::add_emitter() {
    emitters_.push_back(Emitter{});
    return int(emitters_.size()) - 1;
}

bool ParticleSystem::set_region(int id, double x1, double y1, double x2, double y2, Region shape) {
    if (id < 0 || size_t(id) >= emitters_.size() || !emitters_[size_t(id)].alive) return false;
    Emitter& e = emitters_[size_t(id)];
    e.x1 = std::min(x1, x2); e.x2 = std::max(x1, x2);
    e.y1 = std::min(y1, y2); e.y2 = std::max(y1, y2);
    e.shape = shape;
    return true;
}

bool ParticleSystem::burst(int id, const ParticleTypePtr& type, int n) {
    if (id < 0 || size_t(id) >= emitters_.size() || !emitters_[size_t(id)].alive) return false;
    emit(emitters_[size_t(id)], type, n);
    return true;
}

bool ParticleSystem::stream(int id, const ParticleTypePtr& type, int per_frame) {
    if (id < 0 || size_t(id) >= emitters_.size() || !emitters_[size_t(id)].alive) return false;
    emitters_[size_t(id)].stream_type = type;
    emitters_[size_t(id)].stream_n = per_frame;
    return true;
}

bool ParticleSystem::remove_emitter(int id) {
    if (id < 0 || size_t(id) >= emitters_.size() || !emitters_[size_t(id)].alive) return false;
    // Resetting lets go of the stream's type. The slot stays, so the other emitters' ids remain
    // valid.
    emitters_[size_t(id)] = Emitter{};
    emitters_[size_t(id)].alive = false;
    return true;
}

void ParticleSystem::emit(Emitter& e, const ParticleTypePtr& type, int n) {
    if (!type) return;
    if (n < 0) {
        // A negative count is a chance of one particle: -4 emits one in about a quarter of calls,
        // -1 on every call.
        if (random01() * double(-n) < 1) n = 1;
        else return;
    }
    for (int i = 0; i < n; ++i) {
        double x, y;
        if (e.shape == Region::ellipse) {
            // Uniform over the ellipse's area.
            const double a = random01() * 2 * std::numbers::pi;
            // The area within a radius grows with its square, so without the root the points would
            // crowd the centre.
            const double r = std::sqrt(random01());
            x = (e.x1 + e.x2) / 2 + std::cos(a) * r * (e.x2 - e.x1) / 2;
            y = (e.y1 + e.y2) / 2 + std::sin(a) * r * (e.y2 - e.y1) / 2;
        } else {
            x = range(e.x1, e.x2);
            y = range(e.y1, e.y2);
        }
        create(type, x, y, 1);
    }
}

void ParticleSystem::step() {
    size_t keep = 0;
    for (size_t i = 0; i < parts_.size(); ++i) {
        Particle& p = parts_[i];
        const ParticleType& t = *p.type;
        // The last age drawn is therefore life - 1, and a particle with life 1 goes at its first
        // step.
        if (++p.age >= p.life) continue;
        p.size = std::max(0.0, p.size + t.size_incr);
        p.dir += t.dir_incr;
        p.speed = std::max(0.0, p.speed + t.speed_incr);
        // Gravity builds up in vx and vy, apart from speed and dir, so clamping speed at 0 doesn't
        // stop a fall.
        p.vx += t.gravity * dcos(t.gravity_dir);
        p.vy -= t.gravity * dsin(t.gravity_dir);
        double sp = std::max(0.0, p.speed + wiggle(p, t.speed_wiggle));
        double dir = p.dir + wiggle(p, t.dir_wiggle);
        p.x += sp * dcos(dir) + p.vx;
        p.y -= sp * dsin(dir) - p.vy;
        // Survivors slide down over the expired, keeping their order and so their drawing order.
        if (keep != i) parts_[keep] = std::move(p);
        ++keep;
    }
    parts_.resize(keep);
    // Streams run after the sweep, so new particles are first drawn unmoved, at age 0.
    for (Emitter& e : emitters_)
        if (e.alive && e.stream_type && e.stream_n != 0) emit(e, e.stream_type, e.stream_n);
}

void ParticleSystem::draw(Canvas& c) const {
    BlendMode saved = c.blend_mode();
    for (const Particle& p : parts_) {
        const ParticleType& t = *p.type;
        // Runs from 0 to exactly 1 over the particle's life: with life 10, age 9 gives 1. Life 1
        // would divide by zero, so it stays at 0.
        double f = p.life > 1 ? double(p.age) / double(p.life - 1) : 0;
        uint32_t col = t.colours[0];
        if (t.colour_count == 2) col = mix(t.colours[0], t.colours[1], f);
        else if (t.colour_count >= 3)
            col = f < 0.5 ? mix(t.colours[0], t.colours[1], f * 2) : mix(t.colours[1], t.colours[2], f * 2 - 1);
        double alpha = t.alpha_start + (t.alpha_end - t.alpha_start) * f;
        double size = std::max(0.0, p.size + wiggle(p, t.size_wiggle));
        if (size <= 0 || alpha <= 0) continue;
        c.set_blend_mode(t.additive ? BlendMode::additive : BlendMode::normal);
        // Clouds are centred on the particle; pixels hang from it so size 1 lights exactly its pixel.
        bool cloud = t.shape == ParticleType::Shape::cloud;
        const Image& img = cloud ? particle_cloud_image() : pixel_image();
        double o = cloud ? img.w / 2.0 : 0;
        c.draw_image_general(img, 0, 0, img.w, img.h, o, o, p.x, p.y, size * t.xscale,
                             size * t.yscale, 0, col, alpha);
    }
    c.set_blend_mode(saved);
}

} // namespace bw::gfx
