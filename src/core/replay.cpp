#include "core/replay.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <regex>
#include <thread>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "base/threads.h"
#include "core/input_map.h"
#include "presentation/console.h"
#include "presentation/message_box.h"
#include "runtime/api.h"
#include "runtime/base64.h"
#include "runtime/buffer.h"
#include "runtime/files.h"
#include "runtime/version.h"


std::string Replay_GameVersion() { return std::string("v") + bw::version(); }

namespace {

constexpr const char* kMagicStem = "bramblewick-replay ";
constexpr const char* kMagic = "bramblewick-replay 2";

// Accepts an optional minus sign and digits only, so "+5", "-" and "1.5" are refused. At most 18
// characters are allowed, which keeps std::stoll within range and so from throwing. The out value
// is also written when the range test fails, so callers must look at the result first.
bool whole_number(const std::string& s, long long lo, long long hi, long long& out) {
    if (s.empty() || s.size() > 18) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    out = std::stoll(s);
    return out >= lo && out <= hi;
}

// Text from a file or the command line in a message: printable ASCII only, and short.
std::string printable(const std::string& s, size_t max) {
    std::string out;
    for (char ch : s.substr(0, max)) out += (ch >= 0x20 && ch < 0x7F) ? ch : '?';
    return s.size() > max ? out + "..." : out;
}

std::string quote_line(const std::string& line) { return "\"" + printable(line, 40) + "\""; }

bool one_of(const std::string& s, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return s == w; });
}

// Always eight lower-case digits, so 0x1a becomes "0000001a"; the decoder compares checksums as
// text and relies on this exact form.
std::string hex8(uint32_t v) {
    char b[9];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

// The replays in the work folder, oldest first: names begin with the date and time.
std::vector<std::filesystem::path> kept_replays(const std::string& folder = bw::resolve_write(kReplayFolder)) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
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
        // The subtraction makes a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch. Entry 128 shifts down to 1 in seven steps,
        // and the eighth leaves 0xEDB88320 itself.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        t[b] = c;
    }
    return t;
}();
}  // namespace

namespace {
// The running sum, before its final inversion.
uint32_t crc_update(uint32_t c, const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) c = (c >> 8) ^ kCrcTable[(c ^ uint8_t(data[i])) & 0xFFu];
    return c;
}
}  // namespace

uint32_t Replay_Crc32(const uint8_t* data, size_t n) {
    return ~crc_update(0xFFFFFFFFu, reinterpret_cast<const char*>(data), n);
}

namespace {

// Action lines keep to printable ASCII: other bytes of a console line are written as %XX.
std::string escape_action(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c >= 0x7F || c == '%') {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", c);
            out += b;
        } else {
            out += char(c);
        }
    }
    return out;
}

bool unescape_action(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = (unsigned char)s[i];
        if (c < 0x20 || c >= 0x7F) return false;
        if (c != '%') {
            out += char(c);
            continue;
        }
        if (i + 2 >= s.size() || !std::isxdigit((unsigned char)s[i + 1]) || !std::isxdigit((unsigned char)s[i + 2]))
            return false;
        out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return true;
}

bool known_action(const std::string& what) {
    return what == "dev" || what == "faster" || what == "slower" || what.rfind("console ", 0) == 0;
}

// A language is a locale folder name.
bool folder_name(const std::string& s) {
    if (s.empty() || s.size() > 40 || s == "." || s == "..") return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    });
}

std::string checks_text(const Replay& r) {
    bw::byte_buffer b;
    for (uint32_t c : r.checks) b.write_u32(c);
    return std::to_string(r.check_every) + " " + bw::base64_encode(b.bytes());
}

constexpr const char* kKeys[] = {"version", "mode",  "entry", "difficulty", "language", "start_frame", "result",
                                 "frames",  "hits",  "kr_lost", "checks",   "demo",     "crc"};

}  // namespace

std::string Replay_ActionLine(const ReplayAction& a) {
    return "action " + std::to_string(a.frame) + " " + escape_action(a.what);
}

namespace {

// Every line above the demo's.
std::string header_text(const Replay& r) {
    std::string o;
    o += kMagic;
    o += "\n";
    o += "version " + r.version + "\n";
    o += "mode " + r.mode + "\n";
    o += "entry " + std::to_string(r.entry) + "\n";
    o += "difficulty " + std::to_string(r.difficulty) + "\n";
    o += "language " + r.language + "\n";
    o += "start_frame " + std::to_string(r.start_frame) + "\n";
    o += "result " + r.result + "\n";
    o += "frames " + std::to_string(r.frames) + "\n";
    o += "hits " + std::to_string(r.hits) + "\n";
    o += "kr_lost " + bw::real_to_text(r.kr_lost) + "\n";
    for (const ReplayAction& a : r.actions) o += Replay_ActionLine(a) + "\n";
    o += "checks " + checks_text(r) + "\n";
    return o;
}

// The Base64 of the demo and the sum of the text, a slice at a time; the header is cheap.
class Encoder {
public:
    explicit Encoder(Replay r) : r_(std::move(r)) {
        text_ = header_text(r_);
        text_.reserve(text_.size() + (r_.demo.size() + 2) / 3 * 4 + 32);
        text_ += "demo ";
    }
    // Works through at most about `budget` bytes; true once the text is whole.
    bool step(size_t budget) {
        while (budget > 0 && !done_) {
            if (demo_at_ < r_.demo.size()) {
                // Slices of whole 3-byte groups encode to the same text as the whole.
                const size_t n = std::min(r_.demo.size() - demo_at_, std::max<size_t>(3, budget / 3 * 3));
                text_ += bw::base64_encode(r_.demo.data() + demo_at_, n);
                demo_at_ += n;
                budget -= std::min(budget, n);
            } else if (!demo_done_) {
                text_ += "\n";
                demo_done_ = true;
            } else if (summed_ < text_.size()) {
                const size_t n = std::min(text_.size() - summed_, std::max<size_t>(1, budget));
                sum_ = crc_update(sum_, text_.data() + summed_, n);
                summed_ += n;
                budget -= std::min(budget, n);
            } else {
                text_ += "crc " + hex8(~sum_) + "\n";
                done_ = true;
            }
        }
        return done_;
    }
    std::string& text() { return text_; }
    const Replay& replay() const { return r_; }

private:
    Replay r_;
    std::string text_;
    size_t demo_at_ = 0, summed_ = 0;
    uint32_t sum_ = 0xFFFFFFFFu;
    bool demo_done_ = false, done_ = false;
};

}  // namespace

std::string Replay_Encode(const Replay& r) {
    Encoder e(r);
    e.step(SIZE_MAX);
    return std::move(e.text());
}

bool Replay_Decode(const std::string& text, Replay& out, std::string& error) {
    const auto fail = [&error](const std::string& why) {
        error = Replay_Reason(why);
        return false;
    };
    std::istringstream in(text);
    std::string line;
    const auto strip = [](std::string& l) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
    };
    if (!std::getline(in, line)) return fail(std::string("not a replay file (its first line is not \"") + kMagic + "\")");
    strip(line);
    if (line != kMagic) {
        if (line.rfind(kMagicStem, 0) == 0)
            return fail("replay of another kind (" + quote_line(line) + "); this game reads \"" + kMagic + "\"");
        return fail(std::string("not a replay file (its first line is not \"") + kMagic + "\")");
    }
    std::map<std::string, std::string> kv;
    std::vector<std::string> action_lines;
    // The sum of the lines above the crc line, each ended with "\n" as the game writes them (a
    // file saved with CR LF line ends still matches).
    uint32_t sum = crc_update(0xFFFFFFFFu, line.data(), line.size());
    sum = crc_update(sum, "\n", 1);
    bool summed = false;
    while (std::getline(in, line)) {
        strip(line);
        if (line.empty()) continue;
        const size_t sp = line.find(' ');
        const std::string key = line.substr(0, sp), val = sp == std::string::npos ? "" : line.substr(sp + 1);
        if ((key != "action" && std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) || kv.count(key))
            return fail("damaged replay (unexpected line " + quote_line(line) + ")");
        if (summed) return fail("damaged replay (a line after its checksum)");
        if (key == "action") {
            action_lines.push_back(val);
            sum = crc_update(sum, line.data(), line.size());
            sum = crc_update(sum, "\n", 1);
            continue;
        }
        kv[key] = val;
        if (key == "crc") {
            summed = true;
        } else {
            sum = crc_update(sum, line.data(), line.size());
            sum = crc_update(sum, "\n", 1);
        }
    }
    for (const char* k : kKeys)
        if (!kv.count(k)) return fail(std::string("damaged replay (no \"") + k + "\" line)");
    // The version first, so a file from another build says so rather than that it is damaged.
    if (kv["version"] != Replay_GameVersion())
        return fail("replay made by version " + printable(kv["version"], 40) + "; this is version " + Replay_GameVersion());
    if (hex8(~sum) != kv["crc"])
        return fail("damaged replay (it does not match its checksum)");
    Replay r;
    r.version = kv["version"];
    r.mode = kv["mode"];
    r.result = kv["result"];
    r.language = kv["language"];
    long long entry = 0, diff = 0, hits = 0;
    double kr_lost = 0;
    if (!one_of(r.mode, {"practice", "fight"}) || !one_of(r.result, {"survived", "broken", "cleared", "left"}) ||
        !whole_number(kv["entry"], 0, 10, entry) || !whole_number(kv["difficulty"], 0, 2, diff) ||
        !whole_number(kv["start_frame"], 1, 1LL << 40, r.start_frame) ||
        !whole_number(kv["frames"], 0, 1LL << 40, r.frames) || !whole_number(kv["hits"], 0, 1LL << 40, hits) ||
        !bw::text_to_real(kv["kr_lost"], kr_lost) || !(kr_lost >= 0 && kr_lost < 1e12) ||
        (r.mode == "fight" && entry != 0) || !folder_name(r.language))
        return fail("damaged replay (a header value is out of range)");
    r.entry = int(entry);
    r.difficulty = int(diff);
    r.hits = hits;
    r.kr_lost = kr_lost;
    if (!bw::base64_decode(kv["demo"], r.demo)) return fail("damaged replay (its input data is not valid Base64)");
    // seed u32, N u8, N ids, F u32, F records of 1 + N bytes; the game records its seven inputs.
    const std::vector<uint8_t>& d = r.demo;
    if (d.size() < 9 || d.size() < size_t(9) + d[4]) return fail("damaged replay (its input data is too short)");
    const size_t n = d[4];
    const std::vector<int>& want = Replay_Inputs();
    if (n != want.size() || !std::equal(want.begin(), want.end(), d.begin() + 5))
        return fail("damaged replay (it does not record the game's seven inputs)");
    const long long frames = Replay_Frames(r);
    const size_t expected = 9 + n + size_t(frames) * (1 + n);
    if (d.size() != expected)
        return fail(std::string("damaged replay (its input data holds ") + (d.size() < expected ? "fewer" : "more") +
                    " frames than it says)");
    // Actions: known kinds at recorded frames, in order.
    long long last = 1;
    for (const std::string& a : action_lines) {
        const size_t sp = a.find(' ');
        ReplayAction act;
        if (sp == std::string::npos || !whole_number(a.substr(0, sp), last, std::max(frames, 1LL), act.frame) ||
            !unescape_action(a.substr(sp + 1), act.what) || !known_action(act.what) ||
            act.what.size() > kReplayActionLineMax)
            return fail("damaged replay (an action line is out of range: " + quote_line("action " + a) + ")");
        last = act.frame;
        r.actions.push_back(std::move(act));
    }
    // Checks: the interval, then one checksum per whole interval of recorded frames that a later
    // frame follows (each is taken as the next frame begins).
    const std::string& c = kv["checks"];
    const size_t sp = c.find(' ');
    long long every = 0;
    std::vector<uint8_t> sums;
    if (sp == std::string::npos || !whole_number(c.substr(0, sp), 1, 3600, every) ||
        !bw::base64_decode(c.substr(sp + 1), sums) || sums.size() % 4 != 0 ||
        (long long)(sums.size() / 4) != (frames > 0 ? (frames - 1) / every : 0))
        return fail("damaged replay (its checkpoints do not fit its frames)");
    r.check_every = int(every);
    bw::byte_buffer sb(std::move(sums));
    while (sb.remaining() >= 4) r.checks.push_back(sb.read_u32());
    out = std::move(r);
    return true;
}

std::string Replay_Reason(const std::string& why) {
    std::string out;
    for (char ch : why) out += (ch >= 0x20 && ch < 0x7F) ? ch : '?';
    if (out.size() > kReplayReasonMax) out = out.substr(0, kReplayReasonMax - 3) + "...";
    return out;
}

long long Replay_Frames(const Replay& r) {
    const std::vector<uint8_t>& d = r.demo;
    if (d.size() < 9 || d.size() < size_t(9) + d[4]) return 0;
    const size_t n = d[4];
    // The count is little-endian and follows the ids: bytes 58 02 00 00 in hex give 600. Each byte
    // is widened to unsigned first, so the shift by 24 can't reach a sign bit.
    return (long long)(uint32_t(d[5 + n]) | uint32_t(d[6 + n]) << 8 | uint32_t(d[7 + n]) << 16 | uint32_t(d[8 + n]) << 24);
}

const std::vector<int>& Replay_Inputs() {
    // This order is part of the file format: changing it makes the decoder refuse replays recorded
    // with the old one.
    static const std::vector<int> ids{INPUT_UP, INPUT_DOWN, INPUT_LEFT, INPUT_RIGHT, INPUT_CONFIRM, INPUT_CANCEL, INPUT_MENU};
    return ids;
}

bool Replay_Load(const std::string& path, Replay& out, std::string& error) {
    namespace fs = std::filesystem;
    // The name as the messages show it: a path is anything the command line was given.
    const std::string shown = printable(path, 80);
    const auto fail = [&error](const std::string& why) {
        error = Replay_Reason(why);
        return false;
    };
    // The path as given, else under the work folder (or beside the game) as the game reads files.
    std::error_code ec;
    const std::string p = fs::exists(path, ec) ? path : bw::resolve_read(path);
    if (!fs::exists(p, ec)) return fail("cannot read replay '" + shown + "' (no such file)");
    // Devices, pipes and folders are not read: a replay is a small regular file.
    const auto size = fs::is_regular_file(p, ec) ? fs::file_size(p, ec) : uintmax_t(0);
    if (!fs::is_regular_file(p, ec) || ec) return fail("cannot read replay '" + shown + "' (not a regular file)");
    if (size > kReplayMaxBytes)
        return fail("'" + shown + "': damaged replay (" + std::to_string(size) + " bytes; a replay holds at most " +
                    std::to_string(kReplayMaxBytes >> 20) + " MiB)");
    std::string text;
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return fail("cannot read replay '" + shown + "'");
    text.resize(size_t(size));
    const size_t got = std::fread(text.data(), 1, text.size(), f);
    const bool ok = got == text.size() && std::fgetc(f) == EOF && !std::ferror(f);
    std::fclose(f);
    if (!ok) return fail("cannot read replay '" + shown + "' (it changed or failed while being read)");
    std::string why;
    if (!Replay_Decode(text, out, why)) return fail("'" + shown + "': " + why);
    return true;
}

namespace {

// Writes `text` as base.bwreplay, else base_2.bwreplay, ...: a name is taken by linking the
// finished temporary file to it, which fails when the name exists, so two games in one folder
// never write over each other's replay. The name it got, or "" with the reason.
// `folder` is the replays folder resolved on the game's thread (a worker reads no settings).
std::string write_new(const std::string& folder, const std::string& base, const std::string& text, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!folder.empty() && !fs::exists(folder, ec)) fs::create_directory(folder, ec);
    if (folder.empty() || fs::is_symlink(folder, ec) || !fs::is_directory(folder, ec)) {
        error = "\"" + std::string(kReplayFolder) + "\" in the work folder is not a folder of its own";
        return "";
    }
    static std::atomic<unsigned> counter{0};
    const std::string first = folder + "/" + base + ".bwreplay";
    const std::string tmp = first + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return "";
    }
    bool ok = true;
    int why = 0;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
        else why = n < 0 ? errno : ENOSPC;
    }
    if (ok && ::fsync(fd) != 0) ok = false, why = errno;
    if (::close(fd) != 0 && ok) ok = false, why = errno;
    std::string name;
    for (int k = 1; ok && name.empty() && k < 10000; ++k) {
        const std::string n = base + (k == 1 ? "" : "_" + std::to_string(k)) + ".bwreplay";
        const std::string target = folder + "/" + n;
        if (::link(tmp.c_str(), target.c_str()) == 0) name = std::string(kReplayFolder) + "/" + n;
        else if (errno == EEXIST || fs::exists(target, ec)) continue;
        // No hard links on this file system (the browser's): one game a folder, so a free name
        // stays free until the rename.
        else if (fs::rename(tmp, target, ec); !ec) return std::string(kReplayFolder) + "/" + n;
        else ok = false, why = ec.value();
    }
    ::unlink(tmp.c_str());
    if (!ok || name.empty()) {
        error = std::strerror(why ? why : EEXIST);
        return "";
    }
    if (const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return name;
}

struct SaveJob {
    SaveJob(Replay r, std::string f, std::string b) : enc(std::move(r)), folder(std::move(f)), base(std::move(b)) {}
    Encoder enc;
    std::string folder;       // the work folder's "replays", or "" when it leads out of it
    std::string base;         // "<date>_<attack>_<result>"
    std::string path, error;  // the name it got, or why it got none
    std::atomic<bool> done{false};
    std::thread worker;
    int polls = 0;            // frames since the fight handed it over
};

// The saves on their way; a worker still writing at exit is waited for.
bw::JoinedJobs<SaveJob>& jobs() {
    static bw::JoinedJobs<SaveJob> j;
    return j;
}

void prune(const std::string& folder) {
    std::error_code ec;
    const std::vector<std::filesystem::path> files = kept_replays(folder);
    for (size_t i = 0; i + kReplaysKept < files.size(); ++i) std::filesystem::remove(files[i], ec);
}

void write_job(SaveJob& j) {
    j.path = write_new(j.folder, j.base, j.enc.text(), j.error);
    if (!j.path.empty()) prune(j.folder);
    j.enc.text().clear();
    j.done = true;
}

void finish(SaveJob& j) {
    if (j.worker.joinable()) j.worker.join();
    else if (!j.done) {
        j.enc.step(SIZE_MAX);
        write_job(j);
    }
}

// What became of the saves that are due (all of them when `all`): a console line each; a failure
// also once in a message box and on standard error.
void report(bool in_game, bool all_due) {
    static bool told = false;
    auto& all = jobs();
    for (auto it = all.begin(); it != all.end();) {
        SaveJob& j = **it;
        if (!all_due && j.polls < kReplayReportFrames) {
            ++it;
            continue;
        }
        finish(j);
        if (!j.path.empty()) {
            Console_OutputLine("Replay saved as " + j.path + ".");
        } else {
            const std::string why = Replay_Reason("a replay could not be written to " + std::string(kReplayFolder) +
                                                  "/ (" + j.error + ")");
            Console_OutputLine("Replay: " + why + ".");
            if (!told) {
                told = true;
                std::fprintf(stderr, "bramblewick: %s\n", why.c_str());
                if (in_game) MessageBox_ShowKey("msg.replay.unwritten", Replay_Reason(j.error));
            }
        }
        it = all.erase(it);
    }
}

}  // namespace

void Replay_SaveLater(Replay r, const std::string& attack) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d_%H-%M-%S", &tm);
    const std::string result = r.result;
    auto job = std::make_unique<SaveJob>(std::move(r), bw::resolve_write(kReplayFolder),
                                         std::string(date) + "_" + attack + "_" + result);
    SaveJob& j = *job;
    jobs().push_back(std::move(job));
    // On the desktop a worker encodes and writes it; the browser has no threads and works
    // through it a slice a frame (Replay_Poll).
    if (bw::kHaveThreads)
        j.worker = std::thread([&j] {
            bw::lower_thread_priority();  // the frames after the fight's end come first
            j.enc.step(SIZE_MAX);
            write_job(j);
        });
}

void Replay_Poll() {
    for (auto& j : jobs())
        if (!j->worker.joinable() && !j->done) {
            if (j->enc.step(kReplaySliceBytes)) write_job(*j);
            break;
        }
    for (auto& j : jobs()) ++j->polls;
    report(true, false);
}

void Replay_FinishSaves(bool in_game) {
    for (auto& j : jobs()) finish(*j);
    report(in_game, true);
}

std::string Replay_Newest(const std::string& attack) {
    // A fight that has just ended may still be on its way to the folder.
    Replay_FinishSaves();
    const std::vector<std::filesystem::path> files = kept_replays();
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        if (it->filename().string().find("_" + attack + "_") != std::string::npos)
            return std::string(kReplayFolder) + "/" + it->filename().string();
    return "";
}

int Replay_RemoveStaleTemps() {
    namespace fs = std::filesystem;
    const std::string folder = bw::resolve_write(kReplayFolder);
    std::error_code ec;
    if (folder.empty() || fs::is_symlink(folder, ec) || !fs::is_directory(folder, ec)) return 0;
    // "<date>_<time>_<attack>_<result>[_k].bwreplay.tmp<pid>-<n>", as write_new makes them.
    static const std::regex ours(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_[a-z0-9]+_[a-z]+(_\d+)?\.bwreplay\.tmp(\d{1,9})-\d{1,9})");
    int removed = 0;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code fec;
        const std::string name = it->path().filename().string();
        std::smatch m;
        if (it->is_symlink(fec) || !it->is_regular_file(fec) || !std::regex_match(name, m, ours)) continue;
        // A game still running may be writing it (this one writes nothing yet).
        const long pid = std::stol(m[2].str());
        if (pid != long(::getpid()) && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)) continue;
        if (fs::remove(it->path(), fec)) ++removed;
    }
    return removed;
}

namespace {
// Null until a handler is set, and Practice_SoulBroken then does nothing.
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
