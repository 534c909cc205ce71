// Console helpers for developers and end-to-end runs: the console's words are numbers,
// macros and strings, so these take type and field names as strings.
#include <string>

#include "runtime/api.h"
#include "runtime/scripts.h"

namespace {

using bw::type_named;

}  // namespace

// Destroys every instance of the named type (and its descendants); answers how many went.
double Debug_DestroyAll(const std::string& type) {
    const int t = type_named(type);
    if (t == bw::kNone) return 0;
    int n = 0;
    bw::rt().each(t, [&n](bw::Instance* i) { bw::rt().destroy(i); ++n; });
    return n;
}

// Sets a field by name on every instance of the named type; answers how many took it.
double Debug_SetField(const std::string& type, const std::string& field, const bw::value& v) {
    const int t = type_named(type);
    if (t == bw::kNone) return 0;
    int n = 0;
    bw::rt().each(t, [&](bw::Instance* i) { n += i->set_field(field, v); });
    return n;
}

BW_SCRIPT(Debug_DestroyAll);
BW_SCRIPT(Debug_SetField);
