/*
 * Reads and writes small number files and reports what goes wrong with them. Reading gives every
 * target a valid start value first, then overwrites them one by one, so a missing, refused or
 * damaged file still leaves usable numbers. Each report goes to the console every time and to
 * standard error once a path; damage and failed writes also raise a caption, guarded by flags that
 * last until the notices are reset.
 */
#include "core/save_file.h"

#include "core/replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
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
    // The flag stays false while CC_Add answers 0, so the next report of that kind tries again.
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
    // The keys below carry a prefix for the kind of trouble ("w:", "d:", "r:"), so a path already
    // reported as damaged can still be reported as not writable.
    const std::string line = "Could not write \"" + path + "\" (the work folder is read-only or full); play goes on.";
    Console_OutputLine(line);
    stderr_once("w:" + path, line);
    tell_once(g_told_write, kSaveNoticeWriteFailed);
}

void Save_ReportDamaged(const std::string& path) {
    const std::string copy = path + ".damaged";
    std::string raw;
    // The write is tried only after a successful read, so a failed read cannot replace an earlier
    // copy with an empty one.
    const bool kept = bw::read_file(path, raw, bw::kSaveFileLimit) && bw::write_file_atomic(copy, raw);
    const std::string line = "Save file \"" + path + "\" is damaged; what could be read is used" +
                             (kept ? ", a copy is kept as \"" + copy + "\"." : " (no copy could be kept).");
    Console_OutputLine(line);
    stderr_once("d:" + path, line);
    tell_once(g_told_damaged, kSaveNoticeDamaged);
}

void Save_ReportRefused(const std::string& path, const std::string& why) {
    // A regular file refused for its size is moved aside, so that no later save replaces it.
    std::string kept;
    // A folder or device stays where it is; only a regular file is renamed. If the rename fails,
    // `kept` stays empty and the message claims no copy.
    if (bw::file_exists(path)) {
        std::error_code ec;
        const std::string from = bw::resolve_write(path), to = bw::resolve_write(path + ".damaged");
        if (!from.empty() && !to.empty()) std::filesystem::rename(from, to, ec);
        if (!from.empty() && !to.empty() && !ec) kept = ", it is kept as \"" + path + ".damaged\"";
    }
    const std::string line = "Save file \"" + path + "\" " + why + "; it was not read" + kept + ".";
    Console_OutputLine(line);
    stderr_once("r:" + path, line);
}

bool Save_ReadValues(const std::string& path, std::initializer_list<SaveField> fields) {
    // 0 moved into the range: a field of 1..20 starts at 1, one of -5..5 at 0.
    auto start = [](const SaveField& f) { return std::clamp(0.0, f.lo, f.hi); };
    for (const SaveField& f : fields) *f.target = start(f);
    if (!bw::path_exists(path)) return false;
    bw::text_reader r(path, bw::kNumberSaveLimit);
    if (!r.is_open()) {
        Save_ReportRefused(path, r.why());
        return false;
    }
    bool damaged = false;
    for (const SaveField& f : fields) {
        double d = r.read_real();
        // Without a readable token the later numbers have no sure place, so this field and those
        // after it keep their start values.
        if (r.bad_number()) { damaged = true; break; }
        // Checked as a double: NaN and values out of range never reach a conversion.
        const double fixed = std::isnan(d) ? start(f) : std::clamp(std::round(d), f.lo, f.hi);
        // Any correction marks the file damaged: with a range of 0..10, 2.6 is read as 3 and 12 as
        // 10. NaN differs from everything, so it is caught here too.
        if (fixed != d) damaged = true;
        *f.target = fixed;
    }
    if (damaged) Save_ReportDamaged(path);
    return !damaged;
}

void Save_RemoveStaleTemps() {
    // The whole name must match, with or without ".damaged". A new save file has to be added to
    // one of these patterns, or its leftovers stay.
    static const std::regex work_files(R"((game_settings\.txt|dravik\.sav|draviknd\.sav|dravikqte\.sav|dravikndtg\.sav)(\.damaged)?)");
    static const std::regex flag_files(R"(flag/(-?[0-9]+/(static|dynamic|info)|settings|demo/-?[0-9]+)(\.damaged)?)");
    bw::remove_stale_temp_files(".", false, [](const std::string& f) { return std::regex_match(f, work_files); });
    bw::remove_stale_temp_files("bramblewick_engine.", true,
                                [](const std::string& f) { return std::regex_match(f, flag_files); });
    Replay_RemoveStaleTemps();
}

// The values must come in the order in which Save_ReadValues is given its fields, as the file
// holds no names.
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
