#pragma once
// Particle types, systems and emitters. A system owns its particles and emitters and draws
// them oldest first; `step()` advances everything by one frame. All randomness comes from the
// system's generator (seedable) or a callback, so runs repeat exactly.
//
// Per particle, each frame: age grows; size, direction and speed grow by their increments;
// gravity is added to the velocity; the particle moves. The wiggle of size, direction and speed
// swings the value used for that frame by up to +/- wiggle (a sine over 16 frames with a random
// phase per particle) without changing its course.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace bw::gfx {

class Canvas;
struct Image;

struct ParticleType {
    enum class Shape : uint8_t { pixel, cloud };  // a pixel (top-left at the particle); a soft round blob 64 px across at size 1, centred
    Shape shape = Shape::pixel;
    // One colour, or two or three spread evenly over the life.
    uint32_t colours[3] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    int colour_count = 1;
    double alpha_start = 1, alpha_end = 1;
    bool additive = false;
    int life_min = 100, life_max = 100;  // frames
    double size_min = 1, size_max = 1, size_incr = 0, size_wiggle = 0;
    double xscale = 1, yscale = 1;
    double dir_min = 0, dir_max = 0, dir_incr = 0, dir_wiggle = 0;  // degrees counterclockwise
    double speed_min = 0, speed_max = 0, speed_incr = 0, speed_wiggle = 0;
    double gravity = 0, gravity_dir = 270;  // per frame; 270 is down

    void set_colour(uint32_t c) { colours[0] = c; colour_count = 1; }
    void set_colours(uint32_t c1, uint32_t c2) { colours[0] = c1; colours[1] = c2; colour_count = 2; }
    void set_colours(uint32_t c1, uint32_t c2, uint32_t c3) {
        colours[0] = c1; colours[1] = c2; colours[2] = c3; colour_count = 3;
    }
};
using ParticleTypePtr = std::shared_ptr<const ParticleType>;

struct Particle {
    ParticleTypePtr type;
    double x = 0, y = 0;
    double size = 1, dir = 0, speed = 0;
    double vx = 0, vy = 0;  // gravity's share of the motion
    int age = 0, life = 1;
    double phase = 0;       // wiggle phase, 0..1
};

class ParticleSystem {
public:
    enum class Region : uint8_t { rectangle, ellipse };

    explicit ParticleSystem(uint64_t seed = 1) { seed_random(seed); }

    int depth = 0;  // for the caller's draw ordering

    void seed_random(uint64_t seed) { rng_ = seed ? seed : 0x9E3779B97F4A7C15ull; }
    // Replaces the generator; the callback returns numbers in [0, 1).
    void set_random(std::function<double()> f) { rand_fn_ = std::move(f); }
    double random01();

    // Creates n particles at (x, y).
    void create(const ParticleTypePtr& type, double x, double y, int n = 1);

    // Emitters: a region (corners inclusive) and, for streams, particles per frame
    // (a negative number -k means one particle with chance 1/k each frame).
    int add_emitter();
    bool set_region(int emitter, double x1, double y1, double x2, double y2, Region shape = Region::rectangle);
    bool burst(int emitter, const ParticleTypePtr& type, int n);
    bool stream(int emitter, const ParticleTypePtr& type, int per_frame);
    bool remove_emitter(int emitter);

    void step();
    void draw(Canvas& c) const;
    void clear() { parts_.clear(); }
    size_t count() const { return parts_.size(); }
    const std::vector<Particle>& particles() const { return parts_; }

private:
    struct Emitter {
        bool alive = true;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        Region shape = Region::rectangle;
        ParticleTypePtr stream_type;
        int stream_n = 0;
    };
    void emit(Emitter& e, const ParticleTypePtr& type, int n);
    double range(double lo, double hi) { return lo + (hi - lo) * random01(); }

    std::vector<Particle> parts_;
    std::vector<Emitter> emitters_;
    uint64_t rng_ = 1;
    std::function<double()> rand_fn_;
};

// The blob drawn for cloud particles (64x64, white, alpha falling off towards the rim).
const Image& particle_cloud_image();

} // namespace bw::gfx
