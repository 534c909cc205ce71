#pragma once
// A file the player named on the command line (a trace, a sound capture, a screenshot). What is
// there decides how it is written:
//  - nothing, or a regular file (also through a link): the bytes go to a temp name beside it and
//    are renamed over it on commit, so a failed run never leaves half a file or loses the old one;
//  - anything else - a device such as /dev/null, a FIFO - and "-" (standard output): written in
//    place, never replaced. A FIFO that nobody reads yet is waited for, and told.
// Header-only, so that the renderer and the mixer can write through it as well as the runtime.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace bw {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { abandon(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False with the reason in `why` when nothing can be written there.
    bool open(const std::string& path, std::string* why = nullptr) {
        abandon();
        ok_ = true;
        err_.clear();
        if (path == "-") {
            fd_ = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
            in_place_ = true;
            return fd_ >= 0 || fail(why);
        }
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::file_status st = fs::status(path, ec);
        if (fs::exists(st) && !fs::is_regular_file(st)) {
            if (fs::is_directory(st)) {
                err_ = "is a folder";
                return fail(why, false);
            }
            in_place_ = true;
            return open_in_place(path, st.type() == fs::file_type::fifo) || fail(why);
        }
        // Through a link the file it names is replaced, and the link stays.
        target_ = fs::exists(st) ? fs::canonical(path, ec).string() : path;
        if (ec) target_ = path;
        static std::atomic<unsigned> counter{0};
        tmp_ = target_ + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        in_place_ = false;
        fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0) tmp_.clear();
        return fd_ >= 0 || fail(why);
    }
    bool is_open() const { return fd_ >= 0; }
    bool in_place() const { return in_place_; }
    bool ok() const { return ok_; }

    // Buffered; a failure is kept and told by commit().
    void write(const void* data, size_t n) {
        if (fd_ < 0 || !ok_) return;
        buf_.append(static_cast<const char*>(data), n);
        if (buf_.size() >= kBuffer) flush();
    }
    void write(const std::string& s) { write(s.data(), s.size()); }

    // Back to the first byte, to fill in a header; false where the target can't seek (a FIFO,
    // a pipe), which then keeps what was written first.
    bool rewind() {
        if (fd_ < 0 || !flush()) return false;
        return ::lseek(fd_, 0, SEEK_SET) == 0;
    }

    // Writes out the rest and puts the file in place; false, with the reason, when any of it
    // failed (the temp then goes, and a file that was there stays as it was).
    bool commit(std::string* why = nullptr) {
        if (fd_ < 0) {
            if (why) *why = err_.empty() ? "not open" : err_;
            return false;
        }
        bool good = flush();
        if (!in_place_ && good && ::fsync(fd_) != 0) good = note_errno();
        if (::close(fd_) != 0 && good && !in_place_) good = note_errno();
        fd_ = -1;
        if (!in_place_) {
            if (good && std::rename(tmp_.c_str(), target_.c_str()) != 0) good = note_errno();
            if (!good) ::unlink(tmp_.c_str());
            tmp_.clear();
        }
        if (!good && why) *why = err_;
        return good;
    }

    // Drops what was written: the temp goes; a device or FIFO keeps what reached it.
    void abandon() {
        if (fd_ >= 0) ::close(fd_);
        if (fd_ >= 0 && !in_place_ && !tmp_.empty()) ::unlink(tmp_.c_str());
        fd_ = -1;
        tmp_.clear();
        buf_.clear();
    }

private:
    static constexpr size_t kBuffer = 64 * 1024;

    bool open_in_place(const std::string& path, bool fifo) {
        if (fifo) {
            // Without a reader an open would wait with no word; try first, then say so and wait.
            fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0 && errno == ENXIO) {
                std::fprintf(stderr, "bramblewick: waiting for a reader of the FIFO '%s'\n", path.c_str());
                fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            } else if (fd_ >= 0) {
                ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
            }
        } else {
            fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        }
        return fd_ >= 0;
    }
    bool flush() {
        for (size_t done = 0; ok_ && done < buf_.size();) {
            const ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = EIO;
                note_errno();
            } else {
                done += size_t(n);
            }
        }
        buf_.clear();
        return ok_;
    }
    bool note_errno() {
        if (ok_) err_ = std::strerror(errno);
        ok_ = false;
        return false;
    }
    bool fail(std::string* why, bool from_errno = true) {
        if (from_errno) err_ = std::strerror(errno);
        ok_ = false;
        if (why) *why = err_;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return false;
    }

    int fd_ = -1;
    bool in_place_ = false, ok_ = true;
    std::string target_, tmp_, buf_, err_;
};

}  // namespace bw
