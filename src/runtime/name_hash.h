#pragma once
// Tables keyed by name that answer a string_view (or a literal) without building a string.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace bw {

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <class V> using NameMap = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;

}  // namespace bw
