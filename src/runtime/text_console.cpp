/*
 * Queues typed lines, each with the frame from which it may be read, and writes output straight to
 * standard output. A reader peeks with get_input() and then removes with pop_input(); both pick
 * the first due line, so a held-back line does not block later ones.
 */
#include "runtime/text_console.h"

#include <cstdio>
#include <cstdlib>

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
    for (auto& l : lines_)
        if (l.first <= frame_) return l.second;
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

// "@120 look" queues "look" for frame 120. A prefix that is empty, negative or not wholly a
// number, as in "@12x look", stays in the text, and the line is queued for frame 0.
void TextConsole::add_script_line(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    long long at = 0;
    const size_t sp = line.find(' ');
    if (line.size() > 1 && line[0] == '@' && sp != std::string::npos) {
        const std::string n = line.substr(1, sp - 1);
        char* end = nullptr;
        const long long v = std::strtoll(n.c_str(), &end, 10);
        if (!n.empty() && !*end && v >= 0) {
            at = v;
            line = line.substr(sp + 1);
        }
    }
    queue(at, std::move(line));
}

}  // namespace bw
