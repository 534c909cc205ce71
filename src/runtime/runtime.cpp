/*
 * Registers rooms, owns the process-wide runtime and drives a game frame by frame. run_frame()
 * takes input, calls step_phase() and draw_phase(), and only then carries out a requested room
 * change or frees destroyed instances. Instances are owned by all_ and also listed by type and by
 * id, so creating, leaving a room and shutting down must keep the three in step. Destroying only
 * marks an instance dead: its memory stays until compact(), which lets walks in progress skip it
 * without touching freed memory.
 */
#include "runtime/runtime.h"

#include <algorithm>
#include <cmath>

#include "gfx/canvas.h"
#include "gfx/kept_image.h"
#include "runtime/angles.h"
#include "runtime/assets.h"
#include "runtime/collision.h"
#include "runtime/random.h"
#include "runtime/scripts.h"

namespace bw {

namespace {
// Screen-sized work images kept ready for the effects (as many as the fight holds at once), and
// how much of them a frame touches until they are: some 60 pages, a tenth of a millisecond.
constexpr int kKeptScreens = 8;
constexpr size_t kWarmBytesPerFrame = 256 << 10;

// Function-local statics are built on first use, so rooms can register during static
// initialisation whatever the order of the source files.
std::vector<std::pair<int, RoomDef>>& room_table() {
    static std::vector<std::pair<int, RoomDef>> t;
    return t;
}
std::unique_ptr<Runtime>& runtime_slot() {
    static std::unique_ptr<Runtime> r;
    return r;
}
using clock = std::chrono::steady_clock;
double ms_since(clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(clock::now() - t0).count();
}
}  // namespace

// Must run before the Runtime is constructed, because the constructor copies the table. The result
// is constantly true, so a static variable can be initialised with the call.
bool register_room(int order, RoomDef def) {
    room_table().emplace_back(order, std::move(def));
    return true;
}

// The slot stays empty until the constructor has returned, so nothing the constructor reaches may
// call rt(): it would start building another runtime.
Runtime& rt() {
    if (!runtime_slot()) runtime_slot() = std::make_unique<Runtime>();
    return *runtime_slot();
}

// shutdown() comes first, while the slot is still filled, so that game-end and cleanup handlers
// can go on using rt().
void reset_runtime() {
    if (runtime_slot()) runtime_slot()->shutdown();
    runtime_slot().reset();
    Globals::get().reset();
    // Loaded sprites and fonts and the generator's state would carry one test's run into the next.
    Assets::get().clear();
    rng().seed(0);
}

Runtime::Runtime() : game_image_(kWidth, kHeight, 0xFF000000u) {
    TypeRegistry::get().finalize();
    // Sorts a copy, leaving the registered rooms for a later runtime. Ids are positions after
    // sorting: orders 30, 10, 20 become ids 2, 0, 1, and equal orders keep their registration
    // order.
    auto table = room_table();
    std::stable_sort(table.begin(), table.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [order, def] : table) {
        def.id = int(rooms_.size());
        rooms_.push_back(def);
    }
    canvas_ = std::make_unique<gfx::Canvas>(&game_image_);
}

// Defined here because the header only forward-declares Canvas, and destroying the unique_ptr
// needs the full type.
Runtime::~Runtime() = default;

void Runtime::start() {
    // Screen-sized work images for the effects, made ready a slice a frame from the first frame on.
    gfx::keep_images(kWidth, kHeight, kKeptScreens);
    started_ = true;
    ended_ = false;
    if (!rooms_.empty()) build_room(0, true);
}

// build_room() skips such placements silently, so this list is the way to notice them. A type
// placed twice is listed twice.
std::vector<std::string> Runtime::unknown_placements() const {
    std::vector<std::string> out;
    for (const RoomDef& r : rooms_)
        for (const Placement& pl : r.placed)
            if (!TypeRegistry::get().find(pl.type)) out.push_back("type " + pl.type + " (placed in " + r.name + ")");
    return out;
}

// ---- instances ----

Instance* Runtime::create(int type, double x, double y, double depth) {
    const ObjectType* t = TypeRegistry::get().find(type);
    if (!t) return nullptr;
    std::unique_ptr<Instance> p = t->make();
    Instance* i = p.get();
    i->id = next_id_++;
    i->object_index = type;
    i->x = i->xstart = i->xprevious = x;
    i->y = i->ystart = i->yprevious = y;
    i->depth = depth;
    // Listed everywhere before on_create runs, so the handler can look itself up or destroy
    // itself. The pointer returned may therefore already be dead, though still allocated.
    all_.push_back(std::move(p));
    by_type_[type].push_back(i);
    by_id_[i->id] = i;
    i->on_create();
    return i;
}

// The dead mark and the id removal come before the handlers, so a handler that destroys the same
// instance again returns at once. With run_destroy false only the cleanup handler runs.
void Runtime::destroy(Instance* inst, bool run_destroy) {
    if (!inst || !inst->alive_) return;
    inst->alive_ = false;
    by_id_.erase(inst->id);
    dirty_ = true;
    if (run_destroy) inst->on_destroy();
    inst->on_cleanup();
}

Instance* Runtime::find(int id) const {
    auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : it->second;
}

const std::vector<int>* Runtime::family_of(int type) const {
    const ObjectType* t = TypeRegistry::get().find(type);
    return t ? &t->family : nullptr;
}

void Runtime::collect(const std::vector<int>& fam, std::vector<Instance*>& out) const {
    out.clear();
    for (int t : fam) {
        auto it = by_type_.find(t);
        if (it == by_type_.end()) continue;
        for (Instance* p : it->second)
            if (p->alive()) out.push_back(p);
    }
    // Each type has its own list, so several must be merged by id, which rises with creation:
    // lists 100000, 100003 and 100001 give 100000, 100001, 100003. A lone type keeps its list
    // order.
    if (fam.size() > 1)
        std::sort(out.begin(), out.end(), [](Instance* a, Instance* b) { return a->id < b->id; });
}

// The lists sit behind unique_ptrs, so growing scratch_ for a nested walk does not move the list
// an outer walk refers to. Levels must be released in reverse order, as scoped objects are. The
// member list is initialised before r_, which is why the lambda uses the parameter.
Runtime::Scratch::Scratch(const Runtime& r)
    : list([&r]() -> std::vector<Instance*>& {
          if (r.scratch_depth_ == r.scratch_.size()) r.scratch_.push_back(std::make_unique<std::vector<Instance*>>());
          return *r.scratch_[r.scratch_depth_++];
      }()),
      r_(r) {}

std::vector<Instance*> Runtime::list(int type) const {
    std::vector<Instance*> out;
    if (const std::vector<int>* fam = family_of(type)) collect(*fam, out);
    return out;
}

int Runtime::count(int type) const {
    const std::vector<int>* fam = family_of(type);
    if (!fam) return 0;
    int n = 0;
    for (int t : *fam) {
        auto it = by_type_.find(t);
        if (it == by_type_.end()) continue;
        for (Instance* p : it->second) n += p->alive();
    }
    return n;
}

// Counts ids rather than all_, which still holds destroyed instances until compact().
int Runtime::count_all() const { return int(by_id_.size()); }

Instance* Runtime::nth(int type, int n) const {
    const std::vector<int>* fam = family_of(type);
    if (!fam || n < 0) return nullptr;
    if (n == 0) {
        // The first: the live instance with the lowest id in the family, or the first of a lone type.
        Instance* best = nullptr;
        for (int t : *fam) {
            auto it = by_type_.find(t);
            if (it == by_type_.end()) continue;
            for (Instance* p : it->second)
                if (p->alive() && (!best || (fam->size() > 1 && p->id < best->id))) {
                    if (fam->size() == 1) return p;
                    best = p;
                }
        }
        return best;
    }
    Scratch snap(*this);
    collect(*fam, snap.list);
    return size_t(n) < snap.list.size() ? snap.list[size_t(n)] : nullptr;
}

// The type lists are filtered first because the test reads through pointers that all_ owns; the
// other order would read freed instances. Must not run during a walk, which relies on the lists
// not shrinking.
void Runtime::compact() {
    if (!dirty_) return;
    for (auto& [t, v] : by_type_)
        v.erase(std::remove_if(v.begin(), v.end(), [](Instance* p) { return !p->alive(); }), v.end());
    all_.erase(std::remove_if(all_.begin(), all_.end(), [](const std::unique_ptr<Instance>& p) { return !p->alive(); }),
               all_.end());
    dirty_ = false;
}

// ---- rooms ----

const RoomDef* Runtime::room_def(int id) const {
    return id >= 0 && size_t(id) < rooms_.size() ? &rooms_[size_t(id)] : nullptr;
}

int Runtime::room_find(const std::string& name) const {
    for (const RoomDef& r : rooms_)
        if (r.name == name) return r.id;
    return kNone;
}

// Only records the wish; apply_pending() acts on it. The last valid room asked for wins, but a
// restart or end already requested is not overridden.
void Runtime::room_goto(int id) {
    if (!room_exists(id) || pending_ == Pending::Restart || pending_ == Pending::End) return;
    pending_ = Pending::Goto;
    pending_room_ = id;
}

// From the last room the next id does not exist, so the request is ignored.
void Runtime::room_goto_next() { room_goto(room_ + 1); }
void Runtime::room_restart() { room_goto(room_); }
void Runtime::game_restart() { if (pending_ != Pending::End) pending_ = Pending::Restart; }
void Runtime::game_end() { pending_ = Pending::End; }

void Runtime::set_room_persistent(int id, bool on) { persistent_[id] = on; }
bool Runtime::room_persistent(int id) const {
    // A value set at run time outranks the room's definition until a game restart clears it.
    auto it = persistent_.find(id);
    if (it != persistent_.end()) return it->second;
    const RoomDef* d = room_def(id);
    return d && d->persistent;
}

// Expects a valid id, and type and id tables that hold only the instances carried over, as
// leave_room() leaves them.
void Runtime::build_room(int id, bool game_start) {
    room_ = id;
    view = View{};
    const RoomDef& def = rooms_[size_t(id)];
    std::vector<Instance*> fresh;
    auto kept = kept_.find(id);
    if (kept != kept_.end()) {
        // A kept room comes back as it was: no create handlers run again.
        for (auto& p : kept->second) {
            Instance* i = p.get();
            by_type_[i->object_index].push_back(i);
            by_id_[i->id] = i;
            all_.push_back(std::move(p));
        }
        kept_.erase(kept);
    } else {
        for (const Placement& pl : def.placed) {
            const ObjectType* t = TypeRegistry::get().find(pl.type);
            if (!t) continue;
            std::unique_ptr<Instance> p = t->make();
            Instance* i = p.get();
            i->id = next_id_++;
            i->object_index = t->id;
            i->x = i->xstart = i->xprevious = pl.x;
            i->y = i->ystart = i->yprevious = pl.y;
            all_.push_back(std::move(p));
            by_type_[t->id].push_back(i);
            by_id_[i->id] = i;
            // Runs after the position is set, so it may move the instance, while xstart and
            // xprevious keep the placed position unless it changes them too.
            if (pl.setup) pl.setup(*i);
            fresh.push_back(i);
        }
        // Every placement exists before the first create handler runs, so handlers can find
        // instances placed after them. One may also destroy another, hence the alive test.
        for (Instance* i : fresh)
            if (i->alive()) i->on_create();
    }
    if (game_start) each_all([](Instance* i) { i->on_game_start(); });
    each_all([](Instance* i) { i->on_room_start(); });
}

void Runtime::leave_room() {
    each_all([](Instance* i) { i->on_room_end(); });
    compact();
    // Read after the room-end handlers, which may still change it.
    const bool keep = room_persistent(room_);
    std::vector<std::unique_ptr<Instance>> stay, stash;
    for (auto& p : all_) {
        if (!p->alive()) continue;
        if (p->persistent) stay.push_back(std::move(p));
        else stash.push_back(std::move(p));
    }
    all_ = std::move(stay);
    by_type_.clear();
    by_id_.clear();
    for (auto& p : all_) {
        by_type_[p->object_index].push_back(p.get());
        by_id_[p->id] = p.get();
    }
    if (keep) {
        kept_[room_] = std::move(stash);
    } else {
        // Instances that go with the room clean up without a destroy handler.
        for (auto& p : stash) {
            // These are already out of the type and id tables, so look-ups made by cleanup
            // handlers do not find them. Their memory goes when stash leaves scope.
            p->alive_ = false;
            p->on_cleanup();
        }
    }
}

void Runtime::apply_pending() {
    Pending what = pending_;
    // Cleared before acting, so a room change requested by a create or room-start handler during
    // the change is kept for a later frame.
    pending_ = Pending::None;
    switch (what) {
    case Pending::None: break;
    case Pending::Goto:
        leave_room();
        build_room(pending_room_, false);
        break;
    case Pending::Restart:
        shutdown();
        kept_.clear();
        persistent_.clear();
        Globals::get().reset();
        mixer_.reset();  // a restart starts the sound afresh: gains and pitch of every sound back at 1
        // shutdown() has just set this, and run_frame() would return at once if it stayed set. Ids
        // and the frame count carry on across a restart.
        ended_ = false;
        view = View{};
        game_speed_ = 60;
        if (!rooms_.empty()) build_room(0, true);
        break;
    case Pending::End:
        shutdown();
        break;
    }
    compact();
}

void Runtime::shutdown() {
    // Before the start there is nothing to end, so only the mark is set; a second call does
    // nothing.
    if (ended_ || !started_) { ended_ = true; return; }
    game_ending_ = true;
    each_all([](Instance* i) { i->on_game_end(); });
    for (auto& p : all_)
        if (p->alive_) { p->alive_ = false; p->on_cleanup(); }
    // Instances of kept rooms are not in all_, so they get the cleanup handler but no game-end
    // handler.
    for (auto& [r, v] : kept_)
        for (auto& p : v)
            if (p->alive_) { p->alive_ = false; p->on_cleanup(); }
    all_.clear();
    by_type_.clear();
    by_id_.clear();
    kept_.clear();
    ended_ = true;
    game_ending_ = false;
}

// ---- the frame ----

void Runtime::key_press(int key) { virtual_.push_back({InputKind::KeyDown, key}); }
void Runtime::key_release(int key) { virtual_.push_back({InputKind::KeyUp, key}); }

void Runtime::move(Instance& i) {
    if (i.gravity != 0) {
        double r = deg_to_rad(i.gravity_direction);
        i.set_hspeed(i.hspeed_ + i.gravity * std::cos(r));
        // Screen y grows downwards, hence the minus: gravity 0.5 at direction 270 has sine -1 and
        // adds 0.5 to vspeed.
        i.set_vspeed(i.vspeed_ - i.gravity * std::sin(r));
    }
    if (i.friction != 0 && i.speed_ != 0) {
        // Friction pulls the speed towards 0 and stops there: speed 0.3 with friction 0.5 gives 0,
        // not -0.2.
        double s = i.speed_ > 0 ? std::max(0.0, i.speed_ - i.friction) : std::min(0.0, i.speed_ + i.friction);
        i.set_speed(s);
    }
    i.xprevious = i.x;
    i.yprevious = i.y;
    i.x += i.hspeed_;
    i.y += i.vspeed_;
}

void Runtime::run_timers(Instance* i) {
    // Count every timer down first, then fire: a timer armed by another's handler this
    // frame starts counting next frame, whatever its number.
    bool due[kTimers] = {};
    bool any = false;
    for (int k = 0; k < kTimers; ++k) {
        int& a = i->alarm[size_t(k)];
        // An alarm of 1 fires this frame; 0 and below are idle. It is set to -1 before any handler
        // runs, so a handler can arm its own timer again.
        if (a > 0 && --a == 0) { a = -1; due[k] = any = true; }
    }
    // What is due was settled above, so a handler cannot call off another timer due this frame,
    // except by destroying the instance.
    for (int k = 0; any && k < kTimers && i->alive(); ++k)
        if (due[k]) i->on_alarm(k);
}

// Each phase finishes for all instances before the next begins. An instance created during a phase
// misses the rest of that phase and joins from the next one.
void Runtime::step_phase() {
    each_all([](Instance* i) { i->on_begin_step(); });
    each_all([](Instance* i) { run_timers(i); });
    each_all([](Instance* i) { i->on_step(); });
    each_all([this](Instance* i) {
        if (i->hspeed_ != 0 || i->vspeed_ != 0 || i->gravity != 0) move(*i);
        else { i->xprevious = i->x; i->yprevious = i->y; }
    });
    const RoomDef& def = rooms_[size_t(room_)];
    each_all([&def](Instance* i) {
        Box b = instance_box(*i);
        // Outside means wholly past an edge: in a room 640 wide a left side of 640 is still
        // inside, 641 is out. The handler fires once per exit, and coming back in arms it again.
        bool out = b.r < 0 || b.b < 0 || b.l > def.width || b.t > def.height;
        if (out && !i->outside_) { i->outside_ = true; i->on_outside_room(); }
        else if (!out) i->outside_ = false;
    });
    each_all([](Instance* i) { i->on_end_step(); });
    each_all([](Instance* i) {
        int n = i->image_number();
        if (n <= 0 || i->image_speed == 0) return;
        i->image_index += i->image_speed;
        // Wraps whole laps before the handler runs: with 4 frames, 4.5 becomes 0.5 and 9 becomes
        // 1. Backwards, -0.5 becomes 3.5.
        if (i->image_index >= n) { i->image_index -= n * std::floor(i->image_index / n); i->on_animation_end(); }
        else if (i->image_index < 0) { i->image_index += n * std::ceil(-i->image_index / n); i->on_animation_end(); }
    });
}

void Runtime::draw_phase(bool raster) {
    // Higher depth first, creation order among equals: a stable order from an in-place sort, so a
    // frame allocates nothing once the lists have grown.
    std::vector<DrawKey>& keys = draw_keys_;
    keys.clear();
    for (auto& p : all_)
        if (p->alive() && p->visible) keys.push_back({p->depth, uint32_t(keys.size()), p.get()});
    std::sort(keys.begin(), keys.end(), [](const DrawKey& a, const DrawKey& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.seq < b.seq;
    });
    // The list is fixed for all four passes, so depth or visibility changed by a draw handler
    // shows next frame. Instances destroyed meanwhile are skipped, and their pointers hold because
    // compact() runs after drawing.
    auto run = [&keys](void (Instance::*h)()) {
        for (const DrawKey& k : keys)
            if (k.inst->alive()) (k.inst->*h)();
    };
    gfx::set_rasterising(raster);
    if (raster) game_image_.clear(0xFF000000u);
    while (canvas_->pop_target()) {}
    canvas_->reset_state();
    const View dv = view.drawn();
    canvas_->set_view(dv.x, dv.y, dv.w, dv.h, dv.angle, dv.mirror_x, dv.mirror_y);
    run(&Instance::on_draw_begin);
    run(&Instance::on_draw);
    run(&Instance::on_draw_end);
    // A target left pushed by a draw handler must not catch the GUI pass, which draws without the
    // view.
    while (canvas_->pop_target()) {}
    canvas_->reset_state();
    canvas_->set_identity();
    run(&Instance::on_draw_gui);
    gfx::set_rasterising(true);
}

void Runtime::run_frame(const std::vector<InputEvent>& events) {
    if (ended_) return;
    if (!started_) start();
    auto t0 = clock::now();
    if (pause_) {
        // Not a frame of the game: the count stands still and virtual keys wait for the next one.
        input_.begin_frame();
        for (const InputEvent& e : events) input_.apply(e);
        pause_->modal_frame();
        last_cost_ = {ms_since(t0), 0};
        // Applied here so that a restart or end chosen in the pause takes effect although no game
        // frame runs.
        if (pending_ != Pending::None) apply_pending();
        return;
    }
    ++frame_;
    frame_room_ = room_;
    input_.begin_frame();
    for (const InputEvent& e : virtual_) input_.apply(e);
    virtual_.clear();
    for (const InputEvent& e : events) input_.apply(e);
    // Unlike a pause, this frame counts and uses up the virtual keys, but a pending room change is
    // left waiting.
    if (modal_) {
        modal_->modal_frame();
        last_cost_ = {ms_since(t0), 0};
        return;
    }
    // Both flags last one frame and are reset before the handlers run, so a
    // set_draw_enabled(false) made between frames has no effect.
    draw_enabled_ = true;
    want_picture_ = false;
    step_phase();
    last_cost_.step_ms = ms_since(t0);
    auto t1 = clock::now();
    // A panel opened in this frame freezes its picture.
    last_cost_.rasterised = draw_enabled_ && (rasterise_ || want_picture_ || modal_ || pause_);
    draw_phase(last_cost_.rasterised);
    last_cost_.draw_ms = ms_since(t1);
    auto t2 = clock::now();
    // Comes after drawing, so a frame is drawn in the room it stepped in. Either branch compacts.
    if (pending_ != Pending::None) apply_pending();
    else compact();
    gfx::warm_kept_images(kWarmBytesPerFrame);
    last_cost_.step_ms += ms_since(t2);
}

// ---- instance helpers that need assets and the canvas ----

int Instance::image_number() const {
    const gfx::Sprite* s = Assets::get().sprite(sprite_index);
    return s ? s->frame_count() : 0;
}

void Instance::draw_self() {
    const gfx::Sprite* s = Assets::get().sprite(sprite_index);
    if (!s || s->frames.empty()) return;
    // The remainder of a negative number is negative in C++, so it is shifted up: index -0.5
    // floors to -1 and, with 4 frames, shows frame 3.
    int f = int(std::floor(image_index)) % s->frame_count();
    if (f < 0) f += s->frame_count();
    rt().canvas().draw_sprite(*s, f, x, y, image_xscale, image_yscale, image_angle, uint32_t(image_blend), image_alpha);
}

}  // namespace bw
