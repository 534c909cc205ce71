#include "core/replay.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>

#include "core/input_map.h"
#include "runtime/api.h"
#include "runtime/base64.h"
#include "runtime/files.h"
#include "runtime/version.h"


std::string Replay_GameVersion() { return std::string("v") + bw::version(); }

namespace {

constexpr const char* kMagic = "bramblewick-replay 1";

bool whole_number(const std::string& s, long long lo, long long hi, long long& out) {
    if (s.empty() || s.size() > 18) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    out = std::stoll(s);
    return out >= lo && out <= hi;
}

// A line quoted in a message: printable ASCII only, and short.
std::string quote_line(const std::string& line) {
    std::string out;
    for (char ch : line.substr(0, 40)) out += (ch >= 0x20 && ch < 0x7F) ? ch : '?';
    return "\"" + out + (line.size() > 40 ? "...\"" : "\"");
}

bool one_of(const std::string& s, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return s == w; });
}

std::string hex8(uint32_t v) {
    char b[9];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

// The replays in the work folder, oldest first: names begin with the date and time.
std::vector<std::filesystem::path> kept_replays() {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(bw::resolve_write(kReplayFolder), ec))
        if (e.is_regular_file(ec) && e.path().extension() == ".bwreplay") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

namespace {
// A byte at a time from a table: a whole fight's recording (about 220 KB) is summed in the frame
// the fight ends, and eight shifts a byte made that the slowest frame of the game.
constexpr std::array<uint32_t, 256> kCrcTable = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        t[b] = c;
    }
    return t;
}();
}  // namespace

uint32_t Replay_Crc32(const uint8_t* data, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = (c >> 8) ^ kCrcTable[(c ^ data[i]) & 0xFFu];
    return ~c;
}

std::string Replay_Encode(const Replay& r) {
    std::ostringstream o;
    o << kMagic << "\n";
    o << "version " << r.version << "\n";
    o << "mode " << r.mode << "\n";
    o << "entry " << r.entry << "\n";
    o << "difficulty " << r.difficulty << "\n";
    o << "start_frame " << r.start_frame << "\n";
    o << "result " << r.result << "\n";
    o << "frames " << r.frames << "\n";
    o << "hits " << r.hits << "\n";
    o << "kr_lost " << bw::real_to_text(r.kr_lost) << "\n";
    o << "demo " << bw::base64_encode(r.demo) << "\n";
    o << "crc " << hex8(Replay_Crc32(r.demo.data(), r.demo.size())) << "\n";
    return o.str();
}

bool Replay_Decode(const std::string& text, Replay& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || (line.empty() ? line : line.substr(0, line.find_last_not_of('\r') + 1)) != kMagic) {
        error = "not a replay file (its first line is not \"" + std::string(kMagic) + "\")";
        return false;
    }
    std::map<std::string, std::string> kv;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const size_t sp = line.find(' ');
        const std::string key = line.substr(0, sp), val = sp == std::string::npos ? "" : line.substr(sp + 1);
        if (!one_of(key, {"version", "mode", "entry", "difficulty", "start_frame", "result", "frames", "hits", "kr_lost",
                          "demo", "crc"}) ||
            kv.count(key)) {
            error = "damaged replay (unexpected line " + quote_line(line) + ")";
            return false;
        }
        kv[key] = val;
    }
    for (const char* k : {"version", "mode", "entry", "difficulty", "start_frame", "result", "frames", "hits", "kr_lost",
                          "demo", "crc"})
        if (!kv.count(k)) {
            error = std::string("damaged replay (no \"") + k + "\" line)";
            return false;
        }
    if (kv["version"] != Replay_GameVersion()) {
        error = "replay made by version " + kv["version"] + "; this is version " + Replay_GameVersion();
        return false;
    }
    Replay r;
    r.version = kv["version"];
    r.mode = kv["mode"];
    r.result = kv["result"];
    long long entry = 0, diff = 0, hits = 0;
    double kr_lost = 0;
    if (!one_of(r.mode, {"practice", "fight"}) || !one_of(r.result, {"survived", "broken", "cleared", "left"}) ||
        !whole_number(kv["entry"], 0, 10, entry) || !whole_number(kv["difficulty"], 0, 2, diff) ||
        !whole_number(kv["start_frame"], 1, 1LL << 40, r.start_frame) ||
        !whole_number(kv["frames"], 0, 1LL << 40, r.frames) || !whole_number(kv["hits"], 0, 1LL << 40, hits) ||
        !bw::text_to_real(kv["kr_lost"], kr_lost) || !(kr_lost >= 0 && kr_lost < 1e12) ||
        (r.mode == "fight" && entry != 0)) {
        error = "damaged replay (a header value is out of range)";
        return false;
    }
    r.entry = int(entry);
    r.difficulty = int(diff);
    r.hits = hits;
    r.kr_lost = kr_lost;
    if (!bw::base64_decode(kv["demo"], r.demo)) {
        error = "damaged replay (its input data is not valid Base64)";
        return false;
    }
    if (hex8(Replay_Crc32(r.demo.data(), r.demo.size())) != kv["crc"]) {
        error = "damaged replay (its input data does not match its checksum)";
        return false;
    }
    // seed u32, N u8, N ids, F u32, F records of 1 + N bytes; the game records its seven inputs.
    const std::vector<uint8_t>& d = r.demo;
    if (d.size() < 9 || d.size() < size_t(9) + d[4]) {
        error = "damaged replay (its input data is too short)";
        return false;
    }
    const size_t n = d[4];
    const std::vector<int>& want = Replay_Inputs();
    if (n != want.size() || !std::equal(want.begin(), want.end(), d.begin() + 5)) {
        error = "damaged replay (it does not record the game's seven inputs)";
        return false;
    }
    const size_t expected = 9 + n + size_t(Replay_Frames(r)) * (1 + n);
    if (d.size() != expected) {
        error = std::string("damaged replay (its input data holds ") + (d.size() < expected ? "fewer" : "more") +
                " frames than it says)";
        return false;
    }
    out = std::move(r);
    return true;
}

long long Replay_Frames(const Replay& r) {
    const std::vector<uint8_t>& d = r.demo;
    if (d.size() < 9 || d.size() < size_t(9) + d[4]) return 0;
    const size_t n = d[4];
    return (long long)(uint32_t(d[5 + n]) | uint32_t(d[6 + n]) << 8 | uint32_t(d[7 + n]) << 16 | uint32_t(d[8 + n]) << 24);
}

const std::vector<int>& Replay_Inputs() {
    static const std::vector<int> ids{INPUT_UP, INPUT_DOWN, INPUT_LEFT, INPUT_RIGHT, INPUT_CONFIRM, INPUT_CANCEL, INPUT_MENU};
    return ids;
}

bool Replay_Load(const std::string& path, Replay& out, std::string& error) {
    namespace fs = std::filesystem;
    // The path as given, else under the work folder (or beside the game) as the game reads files.
    std::error_code ec;
    const std::string p = fs::exists(path, ec) ? path : bw::resolve_read(path);
    if (!fs::exists(p, ec)) {
        error = "cannot read replay '" + path + "' (no such file)";
        return false;
    }
    // Devices, pipes and folders are not read: a replay is a small regular file.
    const auto size = fs::is_regular_file(p, ec) ? fs::file_size(p, ec) : uintmax_t(0);
    if (!fs::is_regular_file(p, ec) || ec) {
        error = "cannot read replay '" + path + "' (not a regular file)";
        return false;
    }
    if (size > kReplayMaxBytes) {
        error = "'" + path + "': damaged replay (" + std::to_string(size) + " bytes; a replay holds at most " +
                std::to_string(kReplayMaxBytes >> 20) + " MiB)";
        return false;
    }
    std::string text;
    if (std::FILE* f = std::fopen(p.c_str(), "rb")) {
        text.resize(size_t(size));
        const size_t got = std::fread(text.data(), 1, text.size(), f);
        const bool ok = got == text.size() && std::fgetc(f) == EOF && !std::ferror(f);
        std::fclose(f);
        if (!ok) {
            error = "cannot read replay '" + path + "' (it changed or failed while being read)";
            return false;
        }
    } else {
        error = "cannot read replay '" + path + "'";
        return false;
    }
    if (!Replay_Decode(text, out, error)) {
        error = "'" + path + "': " + error;
        return false;
    }
    return true;
}

std::string Replay_Save(const Replay& r, const std::string& attack) {
    namespace fs = std::filesystem;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d_%H-%M-%S", &tm);
    std::string base = std::string(kReplayFolder) + "/" + date + "_" + attack + "_" + r.result;
    std::string path = base + ".bwreplay";
    // Two runs within one second keep both files.
    for (int k = 2; bw::file_exists(path); ++k) path = base + "_" + std::to_string(k) + ".bwreplay";
    if (!bw::write_file_atomic(path, Replay_Encode(r))) return "";

    std::error_code ec;
    const std::vector<std::filesystem::path> files = kept_replays();
    for (size_t i = 0; i + kReplaysKept < files.size(); ++i) fs::remove(files[i], ec);
    return path;
}

std::string Replay_Newest(const std::string& attack) {
    const std::vector<std::filesystem::path> files = kept_replays();
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        if (it->filename().string().find("_" + attack + "_") != std::string::npos)
            return std::string(kReplayFolder) + "/" + it->filename().string();
    return "";
}

namespace {
void (*g_soul_broken)() = nullptr;
}

namespace {
bool g_practice_active = false;
}

bool Practice_IsActive() { return g_practice_active; }
void Practice_SetActive(bool on) { g_practice_active = on; }

void Practice_SoulBroken() {
    if (g_soul_broken) g_soul_broken();
}

void Practice_SetSoulBrokenHandler(void (*handler)()) { g_soul_broken = handler; }
