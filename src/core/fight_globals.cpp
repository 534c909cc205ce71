#include "core/fight_globals.h"

#include <initializer_list>
#include <vector>

#include "core/replay.h"
#include "presentation/console.h"
#include "runtime/files.h"
#include "runtime/scripts.h"

double dravik, dravikLV, kr, shanghai, nd, nd0, nd1, nd2, QTEindex, die, f2, debug;
std::string heartmode;

BW_GLOBAL(dravik, 0);
BW_GLOBAL(dravikLV, 0);
BW_GLOBAL(kr, 0);
BW_GLOBAL(shanghai, 0);
BW_GLOBAL(nd, 0);
BW_GLOBAL(nd0, 0);
BW_GLOBAL(nd1, 0);
BW_GLOBAL(nd2, 0);
BW_GLOBAL(QTEindex, 0);
BW_GLOBAL(die, 0);
BW_GLOBAL(f2, 0);
BW_GLOBAL(heartmode, std::string());
BW_GLOBAL(debug, 0);

namespace {

// Reads `out.size()` numbers; a file that is missing or holds anything but numbers counts as missing.
bool read_values(const char* path, std::initializer_list<double*> out) {
    for (double* p : out) *p = 0;
    if (!bw::file_exists(path)) return false;
    bw::text_reader r(path);
    std::vector<double> got;
    for (size_t i = 0; i < out.size(); ++i) got.push_back(r.read_real());
    if (!r.is_open() || r.bad_number()) {
        Console_OutputLine(std::string("Save file \"") + path + "\" is unreadable; its values count as 0.");
        return false;
    }
    size_t i = 0;
    for (double* p : out) *p = got[i++];
    return true;
}

bool write_values(const char* path, std::initializer_list<double> v) {
    bw::text_writer w(path);
    for (double d : v) {
        w.write_real(d);
        w.writeln();
    }
    return w.close();
}

}  // namespace

void Dravik_LoadSaves() {
    read_values("dravik.sav", {&die, &f2});
    read_values("draviknd.sav", {&nd});
    read_values("dravikqte.sav", {&QTEindex});
    read_values("dravikndtg.sav", {&nd0, &nd1, &nd2});
}

// Practice and replays never touch the counters or the cleared flags on disk.
bool Dravik_WriteCounters() { return Practice_IsActive() || write_values("dravik.sav", {die, f2}); }
bool Dravik_WriteDifficulty() { return write_values("draviknd.sav", {nd}); }
bool Dravik_WriteAimBar() { return write_values("dravikqte.sav", {QTEindex}); }
bool Dravik_WriteCleared() { return Practice_IsActive() || write_values("dravikndtg.sav", {nd0, nd1, nd2}); }
