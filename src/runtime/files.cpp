#include "runtime/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/charconv.h"

namespace fs = std::filesystem;

namespace bw {

namespace {

std::string& work_root() {
    // A static inside the function is built on first use, so code running during static
    // initialization can already call this.
    static std::string s = ".";
    return s;
}

std::string& game_root() {
    static std::string s = ".";
    return s;
}

std::string join(const std::string& root, std::string_view path) {
    fs::path p(path);
    // An absolute path ignores the root here; the resolve functions then judge it with inside.
    if (p.is_absolute()) return p.lexically_normal().string();
    return (fs::path(root) / p).lexically_normal().string();
}

bool exists_any(const std::string& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// What resolving paths has learnt that holds while the roots stay where they are (the game
// never changes its current folder): each root as its symlinks resolve it, and where each path
// of the game's own data folders is read from. A restart reads the same data files again; the
// install does not change under a running game. Setting a root forgets it all.
struct Resolved {
    std::mutex m;
    std::unordered_map<std::string, fs::path> roots;
    std::unordered_map<std::string, std::string> data;
};
Resolved& resolved() {
    static Resolved r;
    return r;
}
void forget_resolved() {
    Resolved& r = resolved();
    std::lock_guard<std::mutex> lock(r.m);
    r.roots.clear();
    r.data.clear();
}

bool canonical_root(const std::string& root, fs::path& out) {
    Resolved& known = resolved();
    {
        std::lock_guard<std::mutex> lock(known.m);
        if (auto it = known.roots.find(root); it != known.roots.end()) {
            out = it->second;
            return true;
        }
    }
    std::error_code ec;
    out = fs::weakly_canonical(fs::absolute(root, ec), ec);
    if (ec) return false;
    // Only a root that exists is kept: one still to be made resolves differently once it is.
    if (fs::is_directory(out, ec)) {
        std::lock_guard<std::mutex> lock(known.m);
        known.roots.emplace(root, out);
    }
    return true;
}

// Whether `p` stays inside `root` once ".." and every symlink that exists on the way are followed.
bool inside(const std::string& root, const std::string& p) {
    std::error_code ec;
    fs::path r;
    if (!canonical_root(root, r)) return false;
    const fs::path q = fs::weakly_canonical(fs::absolute(p, ec), ec);
    if (ec) return false;
    auto ri = r.begin(), qi = q.begin();
    for (; ri != r.end(); ++ri, ++qi) {
        if (ri->empty()) continue;  // the trailing "" of a root written with a final slash
        if (qi == q.end() || *ri != *qi) return false;
    }
    return true;
}

// The game's own data folders: read from the game dir only, so a save folder can't replace them.
std::string data_folder(std::string_view path) {
    fs::path p = fs::path(path).lexically_normal();
    if (p.is_absolute() || p.empty()) return {};
    const std::string first = p.begin()->string();
    return first == "locale" || first == "assets" || first == "fonts" ? first : std::string();
}

// The faces come from the system's font packages: the game's fonts/ holds links to them. A link
// there may lead into these folders (and nowhere else); they are only ever read.
bool in_system_fonts(const std::string& p) {
    static const char* const kFontDirs[] = {"/usr/share/fonts", "/usr/local/share/fonts"};
    for (const char* dir : kFontDirs)
        if (inside(dir, p)) return true;
    return false;
}

// "name.tmp<pid>-<n>": the temp names write_file_atomic makes; `base` is the name it was for.
bool temp_pid(const std::string& name, long& pid, std::string& base) {
    const size_t at = name.rfind(".tmp");
    if (at == std::string::npos || at == 0) return false;
    base = name.substr(0, at);
    const size_t dash = name.find('-', at + 4);
    if (dash == std::string::npos || dash == at + 4 || dash + 1 >= name.size()) return false;
    for (size_t i = at + 4; i < name.size(); ++i)
        if (i != dash && (name[i] < '0' || name[i] > '9')) return false;
    auto r = std::from_chars(name.data() + at + 4, name.data() + dash, pid);
    return r.ec == std::errc() && r.ptr == name.data() + dash;
}

} // namespace

void set_work_dir(std::string_view path) {
    work_root() = path.empty() ? "." : std::string(path);
    forget_resolved();
}
void set_game_dir(std::string_view path) {
    game_root() = path.empty() ? "." : std::string(path);
    forget_resolved();
}
const std::string& work_dir() { return work_root(); }
const std::string& game_dir() { return game_root(); }

std::string executable_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) return ".";
    return exe.parent_path().string();
}

std::string find_game_dir(const std::string& exe_dir, std::string_view installed_rel, bool& installed) {
    std::error_code ec;
    installed = false;
    if (fs::is_directory(fs::path(exe_dir) / "locale", ec)) return exe_dir;
    const fs::path data = (fs::path(exe_dir) / installed_rel).lexically_normal();
    if (!installed_rel.empty() && fs::is_directory(data / "locale", ec)) {
        installed = true;
        return data.string();
    }
    return exe_dir;
}

std::string user_data_dir(std::string_view name) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return (fs::path(xdg) / name).lexically_normal().string();
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (home && *home == '/') return (fs::path(home) / ".local/share" / name).lexically_normal().string();
    return {};
}

std::string resolve_write(std::string_view path) {
    std::string p = join(work_root(), path);
    return inside(work_root(), p) ? p : std::string();
}

bool write_allowed(std::string_view path) { return !resolve_write(path).empty(); }

std::string resolve_read(std::string_view path) {
    if (const std::string folder = data_folder(path); !folder.empty()) {
        Resolved& known = resolved();
        const std::string key(path);
        {
            std::lock_guard<std::mutex> lock(known.m);
            if (auto it = known.data.find(key); it != known.data.end()) return it->second;
        }
        std::string in_game = join(game_root(), path);
        // fonts/ (by name, ".." already folded) may lead into the system's font folders.
        if (!inside(game_root(), in_game) && !(folder == "fonts" && in_system_fonts(in_game))) in_game.clear();
        std::lock_guard<std::mutex> lock(known.m);
        known.data.emplace(key, in_game);
        return in_game;
    }
    std::string in_work = join(work_root(), path);
    const bool work_ok = inside(work_root(), in_work);
    if (work_ok && exists_any(in_work)) return in_work;
    std::string in_game = join(game_root(), path);
    if (inside(game_root(), in_game) && exists_any(in_game)) return in_game;
    return work_ok ? in_work : std::string();
}

bool read_allowed(std::string_view path) { return !resolve_read(path).empty(); }

bool file_exists(std::string_view path) {
    std::error_code ec;
    return fs::is_regular_file(resolve_read(path), ec);
}

bool path_exists(std::string_view path) {
    const std::string p = resolve_read(path);
    std::error_code ec;
    return !p.empty() && fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

bool dir_exists(std::string_view path) {
    std::error_code ec;
    return fs::is_directory(resolve_read(path), ec);
}

bool make_dirs(std::string_view path) {
    std::error_code ec;
    std::string p = resolve_write(path);
    if (p.empty()) return false;
    fs::create_directories(p, ec);
    // Asks for the end state because create_directories answers false when the folder was already
    // there.
    return fs::is_directory(p, ec);
}

bool delete_file(std::string_view path) {
    std::error_code ec;
    std::string p = resolve_write(path);
    // fs::remove would also delete an empty folder, so anything but a regular file is turned away
    // first.
    if (p.empty() || !fs::is_regular_file(p, ec)) return false;
    return fs::remove(p, ec);
}

std::string size_text(size_t bytes) {
    if (bytes >= (size_t(1) << 20) && bytes % (size_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

namespace {

bool refuse(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return false;
}

// Reads `fd` to its end, refusing more than `limit` bytes; `hint` is the size it says it has.
// With `notice`, a stream that stays silent for two seconds is told once: the game is waiting.
bool read_bounded(int fd, std::string& out, size_t limit, size_t hint, std::string* why, const char* notice) {
    std::string data;
    data.resize(std::min(limit, hint) + 1);  // one byte more tells a file that grew meanwhile
    size_t got = 0;
    bool told = notice == nullptr;
    for (;;) {
        if (got == data.size()) {
            if (data.size() > limit) return refuse(why, "is larger than " + size_text(limit));
            data.resize(std::min(limit + 1, std::max<size_t>(data.size() * 2, 4096)));
        }
        if (!told) {
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, 2000);
            if (r == 0) {
                std::fprintf(stderr, "bramblewick: %s\n", notice);
                told = true;
            }
            if (r <= 0) continue;
        }
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse(why, std::string("cannot be read (") + std::strerror(errno) + ")");
        if (n == 0) break;
        got += size_t(n);
    }
    if (got > limit) return refuse(why, "is larger than " + size_text(limit));
    data.resize(got);
    out = std::move(data);
    return true;
}

// A pipe a shell made for one command ("<(...)"), as against a FIFO with a name in a folder.
bool is_anonymous_pipe(const std::string& path) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(path, ec);
    return !ec && target.string().rfind("pipe:", 0) == 0;
}

bool read_opened(const std::string& path, std::string& out, size_t limit, std::string* why, bool pipes) {
    // Non-blocking, so that a FIFO put where a file should be can't hold the game at its open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return refuse(why, errno == ENOENT ? "does not exist" : std::string("cannot be opened (") + std::strerror(errno) + ")");
    struct Closer { int fd; ~Closer() { ::close(fd); } } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return refuse(why, "cannot be read");
    if (S_ISDIR(st.st_mode)) return refuse(why, "is a folder, not a file");
    if (S_ISFIFO(st.st_mode) && pipes && is_anonymous_pipe(path)) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return read_bounded(fd, out, limit, 0, why, nullptr);
    }
    if (S_ISFIFO(st.st_mode)) return refuse(why, "is a FIFO, not a file");
    if (!S_ISREG(st.st_mode)) return refuse(why, "is not a regular file (a device or socket)");
    if (st.st_size < 0 || uint64_t(st.st_size) > limit) return refuse(why, "is larger than " + size_text(limit));
    return read_bounded(fd, out, limit, size_t(st.st_size), why, nullptr);
}

}  // namespace

bool read_regular_file(const std::string& path, std::string& out, size_t limit, std::string* why) {
    return read_opened(path, out, limit, why, false);
}

bool read_script_file(const std::string& path, std::string& out, size_t limit, std::string* why) {
    if (path == "-") return read_stream(0, out, limit, why, "waiting for standard input to end");
    return read_opened(path, out, limit, why, true);
}

bool read_stream(int fd, std::string& out, size_t limit, std::string* why, const char* notice) {
    return read_bounded(fd, out, limit, 0, why, notice);
}

bool read_file(std::string_view path, std::string& out, size_t limit, std::string* why) {
    const std::string p = resolve_read(path);
    if (p.empty()) {
        if (why) *why = "lies outside the game's folders";
        return false;
    }
    return read_regular_file(p, out, limit, why);
}

bool write_file_atomic(std::string_view path, std::string_view text) {
    const std::string resolved = resolve_write(path);
    return !resolved.empty() && write_resolved_atomic(resolved, text);
}

bool write_resolved_atomic(const std::string& resolved, std::string_view text) {
    fs::path target(resolved);
    std::error_code ec;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) return false;
    // A unique temp name beside the target keeps the rename on one file system; O_EXCL and
    // O_NOFOLLOW keep a planted link from redirecting the bytes.
    static std::atomic<unsigned> counter{0};
    fs::path tmp = target;
    tmp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);

    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        fs::rename(tmp, target, ec);
        ok = !ec;
    }
    if (!ok) {
        fs::remove(tmp, ec);
        return false;
    }
    // The rename lives in the folder: sync it too, or a power loss may bring the old file back.
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

int remove_stale_temp_files(std::string_view folder, bool recursive,
                            const std::function<bool(const std::string&)>& own) {
    const std::string root = resolve_write(folder);
    std::error_code ec;
    if (root.empty() || !fs::is_directory(root, ec)) return 0;
    std::vector<fs::path> stale;
    auto consider = [&](const fs::directory_entry& e) {
        long pid = 0;
        std::error_code fec;
        std::string base;
        if (e.is_symlink(fec) || !e.is_regular_file(fec) || !temp_pid(e.path().filename().string(), pid, base)) return;
        // Only the temps of files the game itself writes here: "notes.tmp1-2" may be the player's.
        const fs::path rel = e.path().parent_path().lexically_relative(root) / base;
        if (!own || !own(rel.lexically_normal().generic_string())) return;
        // Another running game may be in the middle of its own save.
        if (pid != long(::getpid()) && pid > 0 && ::kill(pid_t(pid), 0) == 0) return;
        stale.push_back(e.path());
    };
    const auto opts = fs::directory_options::skip_permission_denied;
    if (recursive) {
        for (auto it = fs::recursive_directory_iterator(root, opts, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            consider(*it);
    } else {
        for (auto it = fs::directory_iterator(root, opts, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            consider(*it);
    }
    int removed = 0;
    for (const fs::path& p : stale) {
        std::error_code rec;
        if (fs::remove(p, rec)) ++removed;
    }
    return removed;
}

std::string real_to_text(double d) {
    char buf[64];
    auto r = bw::to_chars_real(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

bool text_to_real(std::string_view s, double& out) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    double d = 0;
    auto r = bw::from_chars_real(s.data(), s.data() + s.size(), d);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    out = d;
    return true;
}

// --- text_reader ---

bool text_reader::open(std::string_view path, size_t limit) {
    std::string data, why;
    bool ok = read_file(path, data, limit, &why);
    open_text(data);
    open_ = ok;
    why_ = ok ? "" : why;
    return ok;
}

void text_reader::open_text(std::string_view text) {
    text_.assign(text);
    pos_ = 0;
    bad_number_ = false;
    why_.clear();
    open_ = true;
    if (text_.size() >= 3 && text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
}

void text_reader::readln() {
    while (pos_ < text_.size()) {
        char c = text_[pos_++];
        if (c == '\n') return;
        if (c == '\r') {
            // A carriage return and line feed pair counts as one line end; a lone carriage return
            // counts too.
            if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
            return;
        }
    }
}

std::string text_reader::read_string() {
    // Stops in front of the line end and leaves it there, so a second call returns an empty string
    // until readln moves on.
    size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
    return text_.substr(start, pos_ - start);
}

bool text_reader::read_line(std::string& line) {
    if (eof()) return false;
    line = read_string();
    readln();
    return true;
}

double text_reader::read_real() {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (pos_ < text_.size() && space(text_[pos_])) ++pos_;
    size_t start = pos_;
    while (pos_ < text_.size() && !space(text_[pos_])) ++pos_;
    double d = 0;
    if (!text_to_real(std::string_view(text_).substr(start, pos_ - start), d)) {
        // The flag tells a missing or malformed number from a real 0. The cursor is already past
        // the bad token, so the next call goes on behind it.
        bad_number_ = true;
        return 0;
    }
    return d;
}

// --- text_writer ---

text_writer::~text_writer() {
    // The result is lost here; code that must know whether the save worked has to call close
    // itself.
    if (open_) close();
}

void text_writer::open(std::string_view path) {
    // Opening again first saves what was written to the previous path.
    if (open_) close();
    path_.assign(path);
    text_.clear();
    open_ = true;
}

void text_writer::write_real(double d) {
    if (open_) text_ += real_to_text(d);
}

void text_writer::write_string(std::string_view s) {
    if (open_) text_ += s;
}

void text_writer::writeln() {
    if (open_) text_ += '\n';
}

bool text_writer::close() {
    if (!open_) return false;
    // Cleared before the write, so a failed save isn't tried again by the destructor and a second
    // close answers false.
    open_ = false;
    bool ok = write_file_atomic(path_, text_);
    text_.clear();
    return ok;
}

void text_writer::discard() {
    // With the flag down the destructor writes nothing, so the file on disk stays as it was.
    open_ = false;
    text_.clear();
}

} // namespace bw
