/*
 * Passes text, visibility and status cells to the developer console window, looking the window up
 * again on each call and doing without it when there is none. The status cells are also kept here,
 * and each change sends the whole set again. Input goes the other way: Console_Step takes the
 * waiting lines one by one, echoes them and hands them to the command interpreter.
 */
#include "presentation/console.h"

#include <cmath>
#include <vector>

#include "runtime/console_window.h"
#include "runtime/scripts.h"

std::unique_ptr<std::unordered_map<std::string, bw::value>> _kern_console_map_macro;

namespace {
// Both vectors must hold exactly `cells` entries, since push_status passes bare pointers with that
// count.
struct Status {
    int cells = 0;
    std::vector<double> ratio;
    std::vector<std::string> text;
};
Status g_status;

void push_status() {
    if (bw::ConsoleWindow* w = bw::console_window())
        w->set_status(g_status.cells, g_status.ratio.data(), g_status.text.data());
}
}  // namespace

int Console_Init() {
    _kern_console_map_macro = std::make_unique<std::unordered_map<std::string, bw::value>>();
    g_status = Status{};
    return 0;
}

int Console_Uninit() {
    _kern_console_map_macro.reset();
    return 0;
}

int Console_OutputLine(const std::string& text) {
    if (bw::ConsoleWindow* w = bw::console_window()) w->output_line(text);
    return 0;
}

int Console_Output(const std::string& text) {
    if (bw::ConsoleWindow* w = bw::console_window()) w->output(text);
    return 0;
}

int Console_Clear() {
    if (bw::ConsoleWindow* w = bw::console_window()) w->clear();
    return 0;
}

int Console_IsVisible() {
    bw::ConsoleWindow* w = bw::console_window();
    return w && w->is_visible() ? 1 : 0;
}

int Console_SetVisible(double flag) {
    if (bw::ConsoleWindow* w = bw::console_window()) w->set_visible(flag > 0.5);
    return 0;
}

// Rounds the count and treats negatives as 0. Surviving cells keep their contents; new ones start
// with ratio 1 and no text.
int Console_SetStatusNumber(double count) {
    int n = std::max(0, int(std::lround(count)));
    g_status.cells = n;
    g_status.ratio.resize(size_t(n), 1.0);
    g_status.text.resize(size_t(n));
    push_status();
    return 0;
}

// Cells count from 0; an index out of range changes nothing, though the status is still sent.
int Console_SetStatusRatio(double cell, double fraction) {
    int c = int(std::lround(cell));
    if (c >= 0 && c < g_status.cells) g_status.ratio[size_t(c)] = fraction;
    push_status();
    return 0;
}

int Console_SetStatusText(double cell, const std::string& text) {
    int c = int(std::lround(cell));
    if (c >= 0 && c < g_status.cells) g_status.text[size_t(c)] = text;
    push_status();
    return 0;
}

int Console_GetInputNumber() {
    bw::ConsoleWindow* w = bw::console_window();
    return w ? w->input_count() : 0;
}

std::string Console_GetInput() {
    if (!KERN_CONSOLE_ENABLED) return "";
    bw::ConsoleWindow* w = bw::console_window();
    return w ? w->get_input() : "";
}

int Console_PopInput() {
    if (bw::ConsoleWindow* w = bw::console_window()) w->pop_input();
    return 0;
}

// The echo goes straight to Console_OutputLine, so even a line silenced with "!" is shown as
// typed.
void Console_RunLine(const std::string& line) {
    Console_OutputLine("] " + line);
    Console_ExecuteCmd(line);
}

int Console_Step() {
    // The count is read once, so lines that arrive while these run wait for the next step. Each
    // read is paired with one pop to move on to the next line.
    for (int n = Console_GetInputNumber(); n > 0; --n) {
        Console_RunLine(Console_GetInput());
        Console_PopInput();
    }
    return 1;
}

BW_SCRIPT(Console_Init);
BW_SCRIPT(Console_Uninit);
BW_SCRIPT(Console_OutputLine);
BW_SCRIPT(Console_Output);
BW_SCRIPT(Console_Clear);
BW_SCRIPT(Console_IsVisible);
BW_SCRIPT(Console_SetVisible);
BW_SCRIPT(Console_SetStatusNumber);
BW_SCRIPT(Console_SetStatusRatio);
BW_SCRIPT(Console_SetStatusText);
BW_SCRIPT(Console_GetInputNumber);
BW_SCRIPT(Console_GetInput);
BW_SCRIPT(Console_PopInput);
BW_SCRIPT(Console_Step);
