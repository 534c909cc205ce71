#pragma once
// Global procedures callable by name (markup, console) and game globals reachable by name.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "runtime/value.h"

namespace bw {

using ScriptFn = std::function<value(std::span<const value>)>;

struct Script {
    int id = -1;
    std::string name;
    ScriptFn fn;
};

class ScriptRegistry {
public:
    static ScriptRegistry& get();
    void add(std::string name, ScriptFn fn);
    const Script* find(std::string_view name) const;
    const Script* find(int id) const;
    // Calls by name; false when no such script.
    bool call(std::string_view name, std::span<const value> args, value& result) const;

private:
    void index() const;
    std::vector<Script> pending_;
    mutable std::vector<Script> scripts_;  // sorted by name; id = position
    mutable std::unordered_map<std::string, int> by_name_;
    mutable bool indexed_ = false;
};

namespace detail {
template <class A> std::decay_t<A> arg_as(std::span<const value> args, size_t i) {
    using D = std::decay_t<A>;
    const value v = i < args.size() ? args[i] : value();
    if constexpr (std::is_same_v<D, value>) return v;
    else if constexpr (std::is_same_v<D, std::string>) return i >= args.size() ? std::string() : v.is_string() ? v.str() : v.to_string();
    else if constexpr (std::is_same_v<D, bool>) return v.num() > 0.5;
    else return D(v.num());
}
template <class R, class... A, size_t... I>
value invoke(R (*f)(A...), std::span<const value> args, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) { f(arg_as<A>(args, I)...); return value(0.0); }
    else return value(f(arg_as<A>(args, I)...));
}
}  // namespace detail

// Wraps a plain function: missing arguments read as 0 / "", the result becomes a value.
template <class R, class... A> bool register_script(const char* name, R (*f)(A...)) {
    ScriptRegistry::get().add(name, [f](std::span<const value> args) {
        return detail::invoke(f, args, std::index_sequence_for<A...>{});
    });
    return true;
}
inline bool register_script_fn(const char* name, ScriptFn fn) {
    ScriptRegistry::get().add(name, std::move(fn));
    return true;
}

// Game globals: C++ variables registered by name with their start values, plus globals created
// by name at run time. A game restart puts every global back to its start value.
class Globals {
public:
    static Globals& get();
    void add(std::string name, double* p, double init);
    void add(std::string name, std::string* p, std::string init);
    bool has(std::string_view name) const;
    value get_value(std::string_view name, const value& fallback = value()) const;
    void set_value(std::string_view name, const value& v);  // creates a dynamic global if unknown
    void reset();

private:
    struct Slot {
        double* num = nullptr;
        std::string* str = nullptr;
        value init;
    };
    std::unordered_map<std::string, Slot> slots_;
    std::unordered_map<std::string, value> dynamic_;
};

}  // namespace bw

#define BW_SCRIPT(fn) [[maybe_unused]] static const bool bw_script_##fn = ::bw::register_script(#fn, &fn)
#define BW_SCRIPT_FN(name, ...) [[maybe_unused]] static const bool bw_script_##name = ::bw::register_script_fn(#name, __VA_ARGS__)
// double dravik = 0; BW_GLOBAL(dravik, 0);
#define BW_GLOBAL(var, init) [[maybe_unused]] static const bool bw_global_##var = (::bw::Globals::get().add(#var, &var, init), true)
