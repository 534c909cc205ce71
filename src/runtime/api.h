#pragma once
// Short forms of the runtime calls the game makes all the time.
#include "runtime/collision.h"
#include "runtime/runtime.h"

namespace bw {

inline bool keyboard_check(int k) { return k >= 0 && k < kKeyCount && rt().input().key[size_t(k)].down; }
inline bool keyboard_check_pressed(int k) { return k >= 0 && k < kKeyCount && rt().input().key[size_t(k)].pressed; }
inline bool keyboard_check_released(int k) { return k >= 0 && k < kKeyCount && rt().input().key[size_t(k)].released; }
inline double mouse_x() { return rt().input().mouse_x; }
inline double mouse_y() { return rt().input().mouse_y; }
inline bool mouse_check_button(int b) { return b >= 0 && b < kMouseButtons && rt().input().mouse[size_t(b)].down; }
inline bool mouse_check_button_pressed(int b) { return b >= 0 && b < kMouseButtons && rt().input().mouse[size_t(b)].pressed; }
inline bool mouse_check_button_released(int b) { return b >= 0 && b < kMouseButtons && rt().input().mouse[size_t(b)].released; }

template <class T> T* instance_create(double x, double y, double depth = 0) { return rt().create<T>(x, y, depth); }
inline Instance* instance_create(double x, double y, double depth, int type) { return rt().create(type, x, y, depth); }
inline void instance_destroy(Instance* i) { rt().destroy(i); }
inline void instance_destroy_all(int type) { rt().each(type, [](Instance* i) { rt().destroy(i); }); }
// An id at or above the first instance id names an instance; below it, a type.
inline bool instance_exists(int id_or_type) {
    return id_or_type >= kFirstInstanceId ? rt().find(id_or_type) != nullptr : rt().count(id_or_type) > 0;
}
inline int instance_number(int type) { return rt().count(type); }

// Plays the sound of that name: its handle, or -1 (and nothing) when the bank has no such sound.
inline int play_sound(std::string_view name, bool loop = false) {
    audio::Mixer& m = rt().mixer();
    const int id = m.sound_id(name);
    return id >= 0 ? m.play_effect(id, 0, loop) : -1;
}
template <class T> int instance_number() { return rt().count(type_id<T>()); }
template <class T> T* instance_first() { return static_cast<T*>(rt().nth(type_id<T>(), 0)); }
template <class T, class F> void with_each(F&& f) { rt().each(type_id<T>(), [&](Instance* i) { f(static_cast<T*>(i)); }); }
template <class T> T* as(Instance* i) {
    return i && TypeRegistry::get().is_family(i->object_index, type_id<T>()) ? static_cast<T*>(i) : nullptr;
}

// Key codes the game reads directly.
namespace vk {
inline constexpr int backspace = 8, enter = 13, shift = 16, control = 17, alt = 18, escape = 27, space = 32;
inline constexpr int left = 37, up = 38, right = 39, down = 40;
inline constexpr int f1 = 112, f2 = 113, f4 = 115, f11 = 122, f12 = 123, grave = 192;
}  // namespace vk

}  // namespace bw
