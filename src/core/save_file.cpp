#include "core/save_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "presentation/closed_captions.h"
#include "presentation/console.h"
#include "presentation/lang.h"
#include "runtime/files.h"

const char* const kSaveNoticeWriteFailed = "caption.save.failed";
const char* const kSaveNoticeDamaged = "caption.save.damaged";

namespace {

std::set<std::string>& reported() {
    static std::set<std::string> s;
    return s;
}
bool g_told_write = false, g_told_damaged = false;

// A caption once a run; retried while no captions object is there to show it.
void tell_once(bool& told, const char* key) {
    if (!told) told = CC_Add(Lang_GetString(key), 300) != 0;
}

void stderr_once(const std::string& key, const std::string& line) {
    if (reported().insert(key).second) std::fprintf(stderr, "bramblewick: %s\n", line.c_str());
}

}  // namespace

void Save_ResetNotices() {
    reported().clear();
    g_told_write = g_told_damaged = false;
}

void Save_ReportWriteFailed(const std::string& path) {
    const std::string line = "Could not write \"" + path + "\" (the work folder is read-only or full); play goes on.";
    Console_OutputLine(line);
    stderr_once("w:" + path, line);
    tell_once(g_told_write, kSaveNoticeWriteFailed);
}

void Save_ReportDamaged(const std::string& path) {
    const std::string copy = path + ".damaged";
    std::string raw;
    const bool kept = bw::read_file(path, raw) && bw::write_file_atomic(copy, raw);
    const std::string line = "Save file \"" + path + "\" is damaged; what could be read is used" +
                             (kept ? ", a copy is kept as \"" + copy + "\"." : " (no copy could be kept).");
    Console_OutputLine(line);
    stderr_once("d:" + path, line);
    tell_once(g_told_damaged, kSaveNoticeDamaged);
}

bool Save_ReadValues(const std::string& path, std::initializer_list<SaveField> fields) {
    auto start = [](const SaveField& f) { return std::clamp(0.0, f.lo, f.hi); };
    for (const SaveField& f : fields) *f.target = start(f);
    if (!bw::file_exists(path)) return false;
    bw::text_reader r(path);
    bool damaged = !r.is_open();
    for (const SaveField& f : fields) {
        if (damaged) break;
        double d = r.read_real();
        if (r.bad_number()) { damaged = true; break; }
        const double fixed = std::isnan(d) ? start(f) : std::clamp(std::round(d), f.lo, f.hi);
        if (fixed != d) damaged = true;
        *f.target = fixed;
    }
    if (damaged) Save_ReportDamaged(path);
    return !damaged;
}

bool Save_WriteValues(const std::string& path, std::initializer_list<double> values) {
    bw::text_writer w(path);
    for (double d : values) {
        w.write_real(d);
        w.writeln();
    }
    if (w.close()) return true;
    Save_ReportWriteFailed(path);
    return false;
}
