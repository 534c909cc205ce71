#include "runtime/files.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace bw {

namespace {

std::string& work_root() {
    static std::string s = ".";
    return s;
}

std::string& game_root() {
    static std::string s = ".";
    return s;
}

std::string join(const std::string& root, std::string_view path) {
    fs::path p(path);
    if (p.is_absolute()) return p.lexically_normal().string();
    return (fs::path(root) / p).lexically_normal().string();
}

bool exists_any(const std::string& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

} // namespace

void set_work_dir(std::string_view path) { work_root() = path.empty() ? "." : std::string(path); }
void set_game_dir(std::string_view path) { game_root() = path.empty() ? "." : std::string(path); }
const std::string& work_dir() { return work_root(); }
const std::string& game_dir() { return game_root(); }

std::string executable_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) return ".";
    return exe.parent_path().string();
}

std::string resolve_write(std::string_view path) { return join(work_root(), path); }

std::string resolve_read(std::string_view path) {
    std::string in_work = join(work_root(), path);
    if (fs::path(path).is_absolute() || exists_any(in_work)) return in_work;
    std::string in_game = join(game_root(), path);
    if (exists_any(in_game)) return in_game;
    return in_work;
}

bool file_exists(std::string_view path) {
    std::error_code ec;
    return fs::is_regular_file(resolve_read(path), ec);
}

bool dir_exists(std::string_view path) {
    std::error_code ec;
    return fs::is_directory(resolve_read(path), ec);
}

bool make_dirs(std::string_view path) {
    std::error_code ec;
    std::string p = resolve_write(path);
    fs::create_directories(p, ec);
    return fs::is_directory(p, ec);
}

bool delete_file(std::string_view path) {
    std::error_code ec;
    std::string p = resolve_write(path);
    if (!fs::is_regular_file(p, ec)) return false;
    return fs::remove(p, ec);
}

bool read_file(std::string_view path, std::string& out) {
    std::string p = resolve_read(path);
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return false;
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return false;
    std::string data;
    char buf[16384];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) return false;
    out = std::move(data);
    return true;
}

bool write_file_atomic(std::string_view path, std::string_view text) {
    fs::path target(resolve_write(path));
    std::error_code ec;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (!fs::is_directory(target.parent_path(), ec)) return false;
    }
    // A unique temp name beside the target keeps the rename on one file system.
    static std::atomic<unsigned> counter{0};
    fs::path tmp = target;
    tmp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);

    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) {
        fs::rename(tmp, target, ec);
        ok = !ec;
    }
    if (!ok) fs::remove(tmp, ec);
    return ok;
}

std::string real_to_text(double d) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

bool text_to_real(std::string_view s, double& out) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    double d = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    out = d;
    return true;
}

// --- text_reader ---

bool text_reader::open(std::string_view path) {
    std::string data;
    bool ok = read_file(path, data);
    open_text(data);
    open_ = ok;
    return ok;
}

void text_reader::open_text(std::string_view text) {
    text_.assign(text);
    pos_ = 0;
    bad_number_ = false;
    open_ = true;
    if (text_.size() >= 3 && text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
}

void text_reader::readln() {
    while (pos_ < text_.size()) {
        char c = text_[pos_++];
        if (c == '\n') return;
        if (c == '\r') {
            if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
            return;
        }
    }
}

std::string text_reader::read_string() {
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
        bad_number_ = true;
        return 0;
    }
    return d;
}

// --- text_writer ---

text_writer::~text_writer() {
    if (open_) close();
}

void text_writer::open(std::string_view path) {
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
    open_ = false;
    bool ok = write_file_atomic(path_, text_);
    text_.clear();
    return ok;
}

void text_writer::discard() {
    open_ = false;
    text_.clear();
}

} // namespace bw
