#pragma once
// Object types and instances. A type is a C++ class; its parent type is its base class.
// Each type registers once (BW_REGISTER in its .cpp) with its name and the fields other code
// may reach by name.
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "runtime/name_hash.h"
#include "runtime/value.h"

namespace bw {

inline constexpr int kNoone = -4;       // no instance
inline constexpr int kNone = -1;        // no type, room, slot or id
inline constexpr int kGlobalScope = -5; // the global scope as a tween target
inline constexpr int kFirstInstanceId = 100000;
inline constexpr int kTimers = 12;
inline constexpr int kUserHooks = 16;

class Instance;

// One field reachable by name: plain data, resolved once and then read or written without look-ups.
// Members are kept as their offset from the instance base; fields with behaviour (speed, a colour
// that sets four corners) as plain function pointers.
enum class FieldKind : unsigned char { Double, Int, Bool, String, Value, Custom };

struct FieldDef {
    FieldKind kind = FieldKind::Custom;
    bool read_only = false;
    std::ptrdiff_t offset = 0;                        // members: bytes from the Instance base
    value (*get_fn)(const Instance&) = nullptr;       // Custom
    void (*set_fn)(Instance&, const value&) = nullptr;  // Custom; null for read-only fields

    static FieldDef custom(value (*get)(const Instance&), void (*set)(Instance&, const value&) = nullptr) {
        FieldDef d;
        d.get_fn = get;
        d.set_fn = set;
        d.read_only = set == nullptr;
        return d;
    }
    bool writable() const { return !read_only; }
    value get(const Instance& i) const;
    void set(Instance& i, const value& v) const;  // ignored for read-only fields
};

using FieldTable = NameMap<FieldDef>;

struct ObjectType {
    int id = kNone;
    std::string name;
    int parent = kNone;
    std::type_index cls = typeid(void);
    std::type_index parent_cls = typeid(void);
    std::function<std::unique_ptr<Instance>()> make;
    std::vector<std::pair<std::string, FieldDef>> own_fields;
    FieldTable fields;  // own and inherited (the built-ins are one shared table), filled at start
    // The field of that name: own and inherited first, then the built-ins; nullptr when unknown.
    const FieldDef* field(std::string_view name) const;
    std::vector<int> family;                            // itself and every descendant
};

// Registered types, by id and by name. Ids are stable across builds: derived from the name.
class TypeRegistry {
public:
    static TypeRegistry& get();
    void add(ObjectType t);
    void finalize();  // resolves parents, ids, field tables and families; idempotent
    const ObjectType* find(int id) const;
    const ObjectType* find(std::string_view name) const;
    int id_of(std::type_index cls) const;
    const std::vector<int>& all_ids() const { return order_; }
    bool is_family(int type, int base) const;  // type == base or base is an ancestor of type
    // Grows whenever the tables are rebuilt: a FieldDef pointer kept from an older generation is stale.
    unsigned generation() const { return generation_; }

private:
    std::vector<ObjectType> pending_;
    std::unordered_map<int, ObjectType> by_id_;
    NameMap<int> by_name_;
    std::unordered_map<std::type_index, int> by_cls_;
    std::vector<int> order_;
    bool done_ = false;
    unsigned generation_ = 0;
};

// A type's id by name; kNone when no type has that name.
inline int type_named(std::string_view name) {
    const ObjectType* t = TypeRegistry::get().find(name);
    return t ? t->id : kNone;
}

template <class T> struct TypeOf { static inline int id = kNone; };
template <class T> int type_id() {
    if (TypeOf<T>::id == kNone) TypeOf<T>::id = TypeRegistry::get().id_of(typeid(T));
    return TypeOf<T>::id;
}

class Instance {
public:
    Instance() = default;
    virtual ~Instance() = default;
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Identity, set by the runtime before the create handler runs.
    int id = kNoone;
    int object_index = kNone;

    double x = 0, y = 0, xstart = 0, ystart = 0, xprevious = 0, yprevious = 0;
    double depth = 0;
    bool visible = true;
    bool persistent = false;
    int sprite_index = -1;
    int mask_index = -1;
    double image_index = 0, image_speed = 1;
    double image_xscale = 1, image_yscale = 1, image_angle = 0;
    int image_blend = 0xFFFFFF;
    double image_alpha = 1;
    double gravity = 0, gravity_direction = 270, friction = 0;
    std::array<int, kTimers> alarm{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    // Speed and direction are kept in step with hspeed and vspeed, as the runtime always has.
    double speed() const { return speed_; }
    double direction() const { return direction_; }
    double hspeed() const { return hspeed_; }
    double vspeed() const { return vspeed_; }
    void set_speed(double s);
    void set_direction(double d);
    void set_hspeed(double h);
    void set_vspeed(double v);
    void motion_set(double dir, double spd) { direction_ = dir; set_speed(spd); }

    bool alive() const { return alive_; }
    int image_number() const;

    // Handlers. The runtime calls these; types override what they need and call the base
    // class where they want its behaviour.
    virtual void on_create() {}
    virtual void on_destroy() {}
    virtual void on_cleanup() {}
    virtual void on_begin_step() {}
    virtual void on_step() {}
    virtual void on_end_step() {}
    virtual void on_alarm(int /*timer*/) {}
    virtual void on_draw_begin() {}
    virtual void on_draw() { draw_self(); }
    virtual void on_draw_end() {}
    virtual void on_draw_gui() {}
    virtual void on_room_start() {}
    virtual void on_room_end() {}
    virtual void on_game_start() {}
    virtual void on_game_end() {}
    virtual void on_animation_end() {}
    virtual void on_outside_room() {}
    virtual void on_user(int /*hook*/) {}

    void draw_self();

    // By-name field access through the type's table. False when the name is unknown.
    bool get_field(std::string_view name, value& out) const;
    bool set_field(std::string_view name, const value& v);
    bool has_field(std::string_view name) const;

private:
    friend class Runtime;
    bool alive_ = true;
    bool outside_ = false;
    double speed_ = 0, direction_ = 0, hspeed_ = 0, vspeed_ = 0;
    void update_polar();
};

// Builds the by-name field table of T.
template <class T> class FieldList {
public:
    explicit FieldList(std::vector<std::pair<std::string, FieldDef>>& out) : out_(out) {}
    template <class M> FieldList& add(const char* name, M T::*m) {
        out_.emplace_back(name, member(offset_of(m), static_cast<M*>(nullptr)));
        return *this;
    }
    // One element of an array member, as its own field.
    template <class E, size_t N> FieldList& add(const char* name, std::array<E, N> T::*m, size_t index) {
        out_.emplace_back(name, member(offset_of(m) + std::ptrdiff_t(index * sizeof(E)), static_cast<E*>(nullptr)));
        return *this;
    }
    FieldList& add(const char* name, FieldDef d) { out_.emplace_back(name, d); return *this; }

private:
    // A data member pointer holds the member's offset in T (the ABI the game builds with), and the
    // Instance base starts T, since every type derives singly from it without virtual bases.
    template <class M> static std::ptrdiff_t offset_of(M T::*m) {
        static_assert(sizeof(m) == sizeof(std::ptrdiff_t));
        std::ptrdiff_t off = 0;
        std::memcpy(&off, &m, sizeof off);
        return off;
    }
    static FieldDef of(FieldKind k, std::ptrdiff_t off) { FieldDef d; d.kind = k; d.offset = off; return d; }
    static FieldDef member(std::ptrdiff_t off, double*) { return of(FieldKind::Double, off); }
    static FieldDef member(std::ptrdiff_t off, int*) { return of(FieldKind::Int, off); }
    static FieldDef member(std::ptrdiff_t off, bool*) { return of(FieldKind::Bool, off); }
    static FieldDef member(std::ptrdiff_t off, std::string*) { return of(FieldKind::String, off); }
    static FieldDef member(std::ptrdiff_t off, value*) { return of(FieldKind::Value, off); }
    std::vector<std::pair<std::string, FieldDef>>& out_;
};

template <class T, class P>
bool register_type(const char* name, void (*fields)(FieldList<T>&)) {
    static_assert(std::is_base_of_v<Instance, T>);
    static_assert(std::is_base_of_v<P, T>);
    ObjectType t;
    t.name = name;
    t.cls = typeid(T);
    t.parent_cls = std::is_same_v<P, Instance> ? std::type_index(typeid(void)) : std::type_index(typeid(P));
    t.make = [] { return std::unique_ptr<Instance>(new T()); };
    FieldList<T> fl(t.own_fields);
    if (fields) fields(fl);
    TypeRegistry::get().add(std::move(t));
    return true;
}

}  // namespace bw

// In a type's .cpp:  BW_REGISTER(battle_bullet, bw::Instance) { f.add("damage", &battle_bullet::damage); }
#define BW_REGISTER(T, P)                                                                     \
    static void bw_fields_##T([[maybe_unused]] ::bw::FieldList<T>& f);                       \
    [[maybe_unused]] static const bool bw_registered_##T = ::bw::register_type<T, P>(#T, &bw_fields_##T); \
    static void bw_fields_##T([[maybe_unused]] ::bw::FieldList<T>& f)
