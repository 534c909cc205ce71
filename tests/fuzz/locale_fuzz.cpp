// Fuzz target: arbitrary bytes as the locale folder's files: a string table, an INI description
// (fonts, sprites, language info) and the relative paths those name, which must never climb out
// of the locale folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "presentation/lang.h"
#include "runtime/ini.h"

namespace {

// A confined path starts with its base and never steps back up.
bool confined(const std::string& base, const std::string& joined) {
    if (joined.rfind(base, 0) != 0) return false;
    size_t i = 0;
    while (i <= joined.size()) {
        size_t j = joined.find('/', i);
        if (j == std::string::npos) j = joined.size();
        if (joined.compare(i, j - i, "..") == 0 && j - i == 2) return false;
        i = j + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unordered_map<std::string, std::string> table;
    bool lone = false, open = false;
    bw_lang::parse_strings(text, table, &lone, &open);

    bw::ini_file ini;
    ini.parse(text);
    for (const char* section : {"font", "sprite", "info"}) {
        const std::string file = ini.read_string(section, "file");
        ini.read_real(section, "size", 12);
        std::string joined;
        if (bw_lang::confine("locale/chinese", file, joined) && !confined("locale/chinese", joined)) std::abort();
    }
    std::string joined;
    const size_t cut = text.find('\n');
    if (bw_lang::confine("locale/x", text.substr(0, cut), joined) && !confined("locale/x", joined)) std::abort();
    return 0;
}
