#pragma once
// The runtime: rooms, live instances, the fixed-step frame, views and raw input.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/mixer.h"
#include "gfx/image.h"
#include "runtime/input.h"
#include "runtime/object.h"

namespace bw::gfx { class Canvas; }

namespace bw {

struct Placement {
    std::string type;  // by name: type ids are known only once every type registered
    double x = 0, y = 0;
    std::function<void(Instance&)> setup;  // set-up values, applied before the create handler
};

struct RoomDef {
    int id = kNone;
    std::string name;
    int width = 640, height = 480;
    bool persistent = false;
    std::vector<Placement> placed;
};

// Rooms register with their place in room order.
bool register_room(int order, RoomDef def);

struct View {
    double x = 0, y = 0, w = 640, h = 480, angle = 0;
    bool mirror_x = false, mirror_y = false;
    // The part of x and y that is a shake the picture leaves out (a steady view); 0 shows it.
    double shake_x = 0, shake_y = 0;
    // Where the picture is drawn from; x and y stay the view that game logic reads.
    View drawn() const {
        View d = *this;
        d.x -= shake_x;
        d.y -= shake_y;
        d.shake_x = d.shake_y = 0;
        return d;
    }
};

struct FrameCost {
    double step_ms = 0, draw_ms = 0;
    bool rasterised = false;  // false: draw handlers ran, but no pixel was touched
};

// A modal overlay. While one is set, a frame reads input and runs only the overlay: no handler of
// the game runs and nothing else is drawn, so the game stands still under it until it unsets itself.
class Modal {
public:
    virtual ~Modal() = default;
    virtual void modal_frame() = 0;
};

class Runtime {
public:
    static constexpr int kWidth = 640, kHeight = 480;

    Runtime();
    ~Runtime();

    // Starts the game: builds the first room and runs create, game-start and room-start handlers.
    void start();
    // One whole frame: input snapshot, steps, draws, pending room change.
    void run_frame(const std::vector<InputEvent>& events);
    bool running() const { return !ended_; }
    // Ends the run: game-end handlers, then every instance goes. Safe to call more than once.
    void shutdown();
    // True while the game-end handlers run (and the instances go): what they would hand to the
    // game's services for later is dropped with those services.
    bool game_ending() const { return game_ending_; }

    // Instances.
    Instance* create(int type, double x, double y, double depth = 0);
    template <class T> T* create(double x, double y, double depth = 0) {
        return static_cast<T*>(create(type_id<T>(), x, y, depth));
    }
    void destroy(Instance* inst, bool run_destroy = true);
    Instance* find(int id) const;  // live instance with that id, else nullptr
    // Live instances of a type and its descendants, in creation order. Safe while handlers
    // create and destroy: instances created during the walk are not visited, destroyed ones are skipped.
    template <class F> void each(int type, F&& f) {
        const std::vector<int>* fam = family_of(type);
        if (!fam) return;
        if (fam->size() == 1) {
            auto it = by_type_.find((*fam)[0]);
            if (it == by_type_.end()) return;
            // Map nodes stay put; the vector may grow while handlers create, so it is indexed afresh.
            const std::vector<Instance*>& v = it->second;
            for (size_t i = 0, n = v.size(); i < n; ++i) {
                Instance* p = v[i];
                if (p->alive()) f(p);
            }
            return;
        }
        Scratch snap(*this);
        collect(*fam, snap.list);
        for (Instance* p : snap.list)
            if (p->alive()) f(p);
    }
    template <class F> void each_all(F&& f) {
        for (size_t i = 0, n = all_.size(); i < n; ++i) {
            Instance* p = all_[i].get();
            if (p->alive()) f(p);
        }
    }
    std::vector<Instance*> list(int type) const;
    // The first live instance of a type (or family) that passes `pred`, in creation order; nullptr if none.
    template <class P> Instance* find_first(int type, P&& pred) const {
        const std::vector<int>* fam = family_of(type);
        if (!fam) return nullptr;
        Scratch snap(*this);
        collect(*fam, snap.list);
        for (Instance* p : snap.list)
            if (p->alive() && pred(p)) return p;
        return nullptr;
    }
    int count(int type) const;
    int count_all() const;
    Instance* nth(int type, int n) const;  // the n-th live instance of the family, creation order

    // Rooms.
    int room() const { return room_; }
    int frame_room() const { return frame_room_; }  // the room the last frame ran in
    const RoomDef* room_def(int id) const;
    int room_find(const std::string& name) const;
    // "type NAME (placed in ROOM)" for every room placement naming a type nobody registered.
    std::vector<std::string> unknown_placements() const;
    int room_count() const { return int(rooms_.size()); }
    void room_goto(int id);
    void room_goto_next();
    void room_restart();
    void game_restart();
    void game_end();
    void set_room_persistent(int id, bool on);
    bool room_persistent(int id) const;
    bool room_exists(int id) const { return room_def(id) != nullptr; }

    // One frame of an instance's timers: every one counted down first, then those that reached 0
    // fired, as each frame's timer phase does.
    static void run_timers(Instance* i);

    // Speed and frames.
    double game_speed() const { return game_speed_; }
    void set_game_speed(double fps) { if (fps > 0) game_speed_ = fps; }
    long long frame() const { return frame_; }  // frames run so far; the current one while running
    // Frame skip: a frame with drawing disabled runs every draw handler without rasterising,
    // so what draw handlers do to the game stays the same; the picture keeps the last drawn frame.
    void set_draw_enabled(bool on) { draw_enabled_ = on; }
    // Backends that need no picture of the coming frames (headless, no screenshot) switch
    // rasterising off the same way; the default is on.
    void set_rasterise(bool on) { rasterise_ = on; }
    bool draw_enabled() const { return draw_enabled_; }
    double fps_measured() const { return fps_measured_; }
    void set_fps_measured(double f) { fps_measured_ = f; }
    FrameCost last_cost() const { return last_cost_; }

    // The modal overlay, or null; it takes effect from the next frame.
    void set_modal(Modal* m) { modal_ = m; }
    Modal* modal() const { return modal_; }
    // The pause: while one is set, run_frame reads input and runs only it, and the game's frame
    // count stands still; set from a handler, it takes effect from the next call. A restart or end
    // asked for by it happens at the end of its call.
    void set_pause(Modal* m) { pause_ = m; }
    Modal* pause() const { return pause_; }
    // The frame now running is rasterised even where the backend would skip it: a panel is about
    // to freeze its picture.
    void want_picture() { want_picture_ = true; }

    // Input.
    const InputState& input() const { return input_; }
    void key_press(int key);    // virtual key presses and releases, applied at the next snapshot
    void key_release(int key);

    // Drawing.
    View view;
    gfx::Image& game_image() { return game_image_; }
    gfx::Canvas& canvas() { return *canvas_; }
    // What the backend shows: the game image, unless a service composes another frame.
    const gfx::Image& present_image() const { return present_ ? *present_ : game_image_; }
    void set_present_image(const gfx::Image* img) { present_ = img; }
    bool fullscreen = false;
    bool fullscreen_changed = false;  // backends apply and clear it
    int window_w = 640, window_h = 480;  // the layout's window size (960 x 540 with the border)
    int window_scale = 1;                 // the window is window_w x window_h times this

    // Sound: one mixer for the run; the backend pulls from it (or advances it when silent).
    audio::Mixer& mixer() { return mixer_; }

    // Extra per-frame trace keys added by subsystems.
    // A key already traced keeps its first reader, so whoever first needs a key may add it.
    void add_trace_key(std::string key, std::function<value()> get) {
        for (const auto& k : trace_keys_)
            if (k.first == key) return;
        trace_keys_.push_back({std::move(key), std::move(get)});
    }
    const std::vector<std::pair<std::string, std::function<value()>>>& trace_keys() const { return trace_keys_; }

private:
    enum class Pending { None, Goto, Restart, End };
    void build_room(int id, bool game_start);
    void leave_room();
    void apply_pending();
    void compact();
    void step_phase();
    void draw_phase(bool raster);
    void move(Instance& i);
    const std::vector<int>* family_of(int type) const;
    // The live instances of a family in creation order, into `out` (cleared first).
    void collect(const std::vector<int>& family, std::vector<Instance*>& out) const;

    // Reused lists for family walks, one per nesting level, so a frame's walks allocate nothing.
    struct Scratch {
        explicit Scratch(const Runtime& r);
        ~Scratch() { --r_.scratch_depth_; }
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;
        std::vector<Instance*>& list;
    private:
        const Runtime& r_;
    };
    mutable std::vector<std::unique_ptr<std::vector<Instance*>>> scratch_;
    mutable size_t scratch_depth_ = 0;
    struct DrawKey { double depth; uint32_t seq; Instance* inst; };
    std::vector<DrawKey> draw_keys_;

    std::vector<std::unique_ptr<Instance>> all_;
    std::unordered_map<int, std::vector<Instance*>> by_type_;
    std::unordered_map<int, Instance*> by_id_;
    std::unordered_map<int, std::vector<std::unique_ptr<Instance>>> kept_;
    Modal* modal_ = nullptr;
    Modal* pause_ = nullptr;
    bool want_picture_ = false;
    std::vector<RoomDef> rooms_;
    std::unordered_map<int, bool> persistent_;
    int room_ = kNone;
    int frame_room_ = kNone;
    int next_id_ = kFirstInstanceId;
    Pending pending_ = Pending::None;
    int pending_room_ = kNone;
    bool dirty_ = false;
    bool ended_ = false;
    bool started_ = false;
    bool game_ending_ = false;
    bool draw_enabled_ = true;
    bool rasterise_ = true;
    double game_speed_ = 60;
    double fps_measured_ = 60;
    long long frame_ = 0;
    InputState input_;
    std::vector<InputEvent> virtual_;
    gfx::Image game_image_;
    std::unique_ptr<gfx::Canvas> canvas_;
    const gfx::Image* present_ = nullptr;
    FrameCost last_cost_;
    audio::Mixer mixer_;
    std::vector<std::pair<std::string, std::function<value()>>> trace_keys_;
};

Runtime& rt();
// Replaces the process-wide runtime (tests start each case afresh).
void reset_runtime();

}  // namespace bw
