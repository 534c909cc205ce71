#pragma once
// A console window the game may be connected to: typed lines come in, output lines go out.
// None is connected unless the app attaches one.
#include <string>

namespace bw {

class ConsoleWindow {
public:
    virtual ~ConsoleWindow() = default;
    virtual int input_count() = 0;
    virtual std::string get_input() = 0;  // oldest waiting line, "" when none
    virtual void pop_input() = 0;
    virtual void output(const std::string& text) = 0;  // text without a line end
    virtual void output_line(const std::string& line) = 0;
    virtual void clear() {}
    virtual bool is_visible() = 0;
    virtual void set_visible(bool on) = 0;
    virtual void set_status(int /*cells*/, const double* /*ratios*/, const std::string* /*texts*/) {}
};

// The attached window, or nullptr.
ConsoleWindow* console_window();
void attach_console_window(ConsoleWindow* w);

}  // namespace bw
