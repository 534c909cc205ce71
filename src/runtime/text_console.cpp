/*
 * Lines wait in one queue, each with the frame from which it is due; a reader peeks with get_input
 * and then removes with pop_input, both picking the first due line in queue order. Script text,
 * from a file or as it arrives on standard input, goes through add_script_line, which strips the
 * frame prefix. The mutex guards the queue because the input thread may append while another
 * thread reads.
 */
#include "runtime/text_console.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include "runtime/files.h"

namespace bw {

void TextConsole::queue(long long frame, std::string line) {
    std::lock_guard<std::mutex> g(m_);
    lines_.push_back({frame, std::move(line)});
}

int TextConsole::input_count() {
    std::lock_guard<std::mutex> g(m_);
    int n = 0;
    for (auto& l : lines_) n += l.first <= frame_;
    return n;
}

std::string TextConsole::get_input() {
    std::lock_guard<std::mutex> g(m_);
    // A line held for later does not block those behind it: with lines for frames 50 and 0 queued,
    // frame 10 gets the second.
    for (auto& l : lines_)
        if (l.first <= frame_) return l.second;
    // A due empty line reads the same, so input_count is what tells them apart.
    return "";
}

void TextConsole::pop_input() {
    std::lock_guard<std::mutex> g(m_);
    for (auto it = lines_.begin(); it != lines_.end(); ++it)
        if (it->first <= frame_) { lines_.erase(it); return; }
}

void TextConsole::output(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void TextConsole::output_line(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void TextConsole::add_script_line(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    long long at = 0;
    const size_t sp = line.find(' ');
    if (line.size() > 1 && line[0] == '@' && sp != std::string::npos) {
        const std::string n = line.substr(1, sp - 1);
        char* end = nullptr;
        const long long v = std::strtoll(n.c_str(), &end, 10);
        // "@30 go" becomes "go" at frame 30; "@3x go" or "@-1 go" stays whole and is due at frame
        // 0.
        if (!n.empty() && !*end && v >= 0) {
            at = v;
            line = line.substr(sp + 1);
        }
    }
    queue(at, std::move(line));
}

bool TextConsole::load_script(const std::string& path, std::string* why) {
    std::string text;
    if (!read_script_file(path, text, kScriptFileLimit, why)) return false;
    for (size_t at = 0; at < text.size();) {
        // With no newline left, find gives npos and min cuts it to the text's end.
        const size_t end = std::min(text.find('\n', at), text.size());
        add_script_line(text.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

void TextConsole::read_input_as_it_comes() {
    // The detached thread keeps using this object, which must outlive the reading.
    std::thread([this] {
        std::string pending;
        size_t total = 0;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(0, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            total += size_t(n);
            if (total > kScriptFileLimit) {
                std::fprintf(stderr, "bramblewick: standard input holds more than %s of console lines; the rest is not read\n",
                             size_text(kScriptFileLimit).c_str());
                return;
            }
            pending.append(buf, size_t(n));
            // A read can end mid-line, so the tail stays in pending for the next one.
            for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                add_script_line(pending.substr(0, nl));
                pending.erase(0, nl + 1);
            }
        }
        if (!pending.empty()) add_script_line(pending);
    }).detach();
}

}  // namespace bw
