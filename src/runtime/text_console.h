#pragma once
// A text console: typed lines from a script, a file or standard input; output lines go to
// standard output. "@N line" holds a line back until frame N; other lines are typed at once.
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "runtime/console_window.h"

namespace bw {

class TextConsole : public ConsoleWindow {
public:
    void queue(long long frame, std::string line);
    void add_script_line(std::string line);
    // Queues every line of a console script - a file, the pipe of "<(...)", or "-" for standard
    // input, read to its end - before the first frame; false, with the reason, when it is refused
    // (a folder, device or named FIFO, or more than the scripts' limit).
    bool load_script(const std::string& path, std::string* why);
    // Reads standard input on a thread of its own, each line queued as it comes, up to the
    // scripts' limit; past it the rest is left unread, and told.
    void read_input_as_it_comes();
    void set_frame(long long f) { frame_ = f; }

    int input_count() override;
    std::string get_input() override;
    void pop_input() override;
    void output(const std::string& text) override;
    void output_line(const std::string& line) override;
    bool is_visible() override { return visible_; }
    void set_visible(bool on) override { visible_ = on; }

private:
    std::mutex m_;  // standard input is read on another thread
    std::deque<std::pair<long long, std::string>> lines_;
    long long frame_ = 0;
    bool visible_ = true;
};

}  // namespace bw
