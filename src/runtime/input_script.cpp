/*
 * Turns script text into a map from frame number to a list of input events, and translates key,
 * pad button and axis names to codes. The text is cut into lines and each line into words, from
 * which parse_line appends events to the map. Once every line has been accepted, a second pass
 * over the frames decides which touches are presses and which are moves. Errors travel as strings,
 * empty meaning success, and gain the line number and then the file path on their way out.
 */
#include "runtime/input_script.h"

#include <array>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>

#include "runtime/files.h"

#include "base/charconv.h"

namespace bw {

namespace {

// Names in these tables must be upper case, because lookups compare them with upper-cased input.
// Several rows may share a code, which is how aliases work.
struct Named { const char* name; int code; };

// Canonical names first: key_name_from_code returns the first match.
constexpr Named kKeyNames[] = {
    {"ENTER", 13}, {"BACKSPACE", 8}, {"TAB", 9}, {"SHIFT", 16}, {"CTRL", 17}, {"ALT", 18},
    {"ESCAPE", 27}, {"SPACE", 32}, {"LEFT", 37}, {"UP", 38}, {"RIGHT", 39}, {"DOWN", 40},
    {"GRAVE", 192},
    {"RETURN", 13}, {"CONTROL", 17}, {"ESC", 27}, {"BACKQUOTE", 192},
};

// Read only from name to code, so unlike the key table the order of aliases has no effect here.
constexpr Named kPadButtonNames[] = {
    {"A", kPadA}, {"B", kPadB}, {"X", kPadX}, {"Y", kPadY}, {"BACK", kPadBack}, {"GUIDE", kPadGuide},
    {"START", kPadStart}, {"LEFTSTICK", kPadLeftStick}, {"RIGHTSTICK", kPadRightStick},
    {"LEFTSHOULDER", kPadLeftShoulder}, {"RIGHTSHOULDER", kPadRightShoulder},
    {"DPAD_UP", kPadDpadUp}, {"DPAD_DOWN", kPadDpadDown}, {"DPAD_LEFT", kPadDpadLeft},
    {"DPAD_RIGHT", kPadDpadRight}, {"MISC1", kPadMisc1}, {"PADDLE1", kPadPaddle1},
    {"PADDLE2", kPadPaddle2}, {"PADDLE3", kPadPaddle3}, {"PADDLE4", kPadPaddle4},
    {"TOUCHPAD", kPadTouchpad},
    {"LS", kPadLeftStick}, {"RS", kPadRightStick}, {"LB", kPadLeftShoulder}, {"RB", kPadRightShoulder},
    {"SELECT", kPadBack},
};

constexpr Named kPadAxisNames[] = {
    {"LX", kAxisLeftX}, {"LY", kAxisLeftY}, {"RX", kAxisRightX}, {"RY", kAxisRightY},
    {"LT", kAxisTriggerLeft}, {"RT", kAxisTriggerRight},
    {"LEFTX", kAxisLeftX}, {"LEFTY", kAxisLeftY}, {"RIGHTX", kAxisRightX}, {"RIGHTY", kAxisRightY},
    {"TRIGGERLEFT", kAxisTriggerLeft}, {"TRIGGERRIGHT", kAxisTriggerRight},
};

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// The array size is deduced from the argument, so one scan serves all the tables. -1 can mean "not
// found" because the codes in the tables are never negative.
template <size_t N>
int lookup(const Named (&table)[N], std::string_view upper_name) {
    for (const Named& n : table)
        if (upper_name == n.name) return n.code;
    return -1;
}

// The whole token has to be consumed: "12x", an empty token and a number too large for int all
// fail, and so does "+5", as from_chars takes no leading plus.
bool parse_int(std::string_view s, int& v) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size();
}

// Besides consuming the whole token, the value must be finite. A NaN would otherwise pass the axis
// range test, since both of its comparisons are false for NaN.
bool parse_real(std::string_view s, double& v) {
    auto [end, ec] = bw::from_chars_real(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(v);
}

// The returned views point into the line's own characters, so they last only as long as that text.
// Carriage returns count as white space, so a line ending in "\r" yields the same words as one
// without.
std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
        // Trailing white space leaves i and j both at the end of the line; without this test it
        // would add an empty word.
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// Parses one non-empty line into `out`; returns "" or what is wrong.
std::string parse_line(const std::vector<std::string_view>& t, InputScript& out) {
    // t[0] is read straight away, so the caller must pass at least one word; parse_input_script
    // skips lines that have none.
    int frame = 0;
    // The last frame is kept free so that a press there still has a frame for its release.
    if (!parse_int(t[0], frame) || frame < 1 || frame > kLastScriptFrame)
        return "frame must be a whole number from 1 to " + std::to_string(kLastScriptFrame) + ", got " + quoted(t[0]);
    if (t.size() < 2) return "missing event after the frame";
    const std::string verb = upper(t[1]);

    // Unused fields stay zero. A pad axis value travels in x, as InputEvent lays down.
    auto ev = [](InputKind k, int code = 0, int device = 0, double x = 0, double y = 0) {
        InputEvent e{k};
        e.code = code; e.device = device; e.x = x; e.y = y;
        return e;
    };
    // The limit is exclusive: with 4 pads the accepted range, and the one named in the message, is
    // 0..3. v holds a usable number only when the result is empty.
    auto slot = [&](std::string_view tok, int limit, const char* what, int& v) -> std::string {
        if (!parse_int(tok, v) || v < 0 || v >= limit)
            return std::string(what) + " must be 0.." + std::to_string(limit - 1) + ", got " + quoted(tok);
        return "";
    };
    // n counts every word of the line, frame and verb included, so "10 press Z" has arity 3. Of
    // several surplus words, the message quotes the first.
    auto arity = [&](size_t n, const char* usage) -> std::string {
        if (t.size() < n) return std::string("'") + usage + "' is incomplete";
        if (t.size() > n) return "unexpected " + quoted(t[n]) + " after '" + usage + "'";
        return "";
    };
    std::string err;

    if (verb == "DOWN" || verb == "UP" || verb == "PRESS") {
        if (!(err = arity(3, "<frame> down|up|press <KEY>")).empty()) return err;
        const int code = key_code_from_name(t[2]);
        if (code < 0) return "unknown key " + quoted(t[2]);
        if (verb == "UP") {
            out[frame].push_back(ev(InputKind::KeyUp, code));
        } else {
            out[frame].push_back(ev(InputKind::KeyDown, code));
            // "10 press Z" puts KeyDown 90 in frame 10 and KeyUp 90 in frame 11. The upper limit
            // on frame keeps frame + 1 within int.
            if (verb == "PRESS") out[frame + 1].push_back(ev(InputKind::KeyUp, code));
        }
        return "";
    }
    if (verb == "MOUSE") {
        if (!(err = arity(4, "<frame> mouse <x> <y>")).empty()) return err;
        double x, y;
        if (!parse_real(t[2], x) || !parse_real(t[3], y))
            return "mouse position must be two numbers, got " + quoted(t[2]) + " " + quoted(t[3]);
        out[frame].push_back(ev(InputKind::MouseMove, 0, 0, x, y));
        return "";
    }
    if (verb == "MOUSEDOWN" || verb == "MOUSEUP") {
        if (t.size() > 3) return "unexpected " + quoted(t[3]) + " after the mouse button";
        // With no button word the left button, 0, is meant.
        int button = 0;
        if (t.size() == 3) {
            const std::string b = upper(t[2]);
            button = b == "LEFT" ? 0 : b == "RIGHT" ? 1 : b == "MIDDLE" ? 2 : -1;
            if (button < 0) return "mouse button must be left, right or middle, got " + quoted(t[2]);
        }
        out[frame].push_back(ev(verb == "MOUSEDOWN" ? InputKind::MouseDown : InputKind::MouseUp, button));
        return "";
    }
    if (verb == "TOUCH") {
        if (!(err = arity(5, "<frame> touch <slot> <x> <y>")).empty()) return err;
        int s;
        if (!(err = slot(t[2], kTouchSlots, "touch slot", s)).empty()) return err;
        double x, y;
        if (!parse_real(t[3], x) || !parse_real(t[4], y))
            return "touch position must be two numbers, got " + quoted(t[3]) + " " + quoted(t[4]);
        // Down or move is settled once all lines are read, in frame order.
        out[frame].push_back(ev(InputKind::TouchDown, 0, s, x, y));
        return "";
    }
    if (verb == "UNTOUCH") {
        if (!(err = arity(3, "<frame> untouch <slot>")).empty()) return err;
        int s;
        if (!(err = slot(t[2], kTouchSlots, "touch slot", s)).empty()) return err;
        out[frame].push_back(ev(InputKind::TouchUp, 0, s));
        return "";
    }
    if (verb == "PAD") {
        // The arity check cannot come first here, as the length depends on the event: 4 words for
        // connect, 5 for a button, 6 for an axis. This test makes t[2] and t[3] readable until the
        // event is known.
        if (t.size() < 4) return "'<frame> pad <i> connect|disconnect|down|up|press|axis ...' is incomplete";
        int pad;
        if (!(err = slot(t[2], kPads, "pad", pad)).empty()) return err;
        const std::string what = upper(t[3]);
        if (what == "CONNECT" || what == "DISCONNECT") {
            if (!(err = arity(4, "<frame> pad <i> connect|disconnect")).empty()) return err;
            out[frame].push_back(ev(what == "CONNECT" ? InputKind::PadConnected : InputKind::PadDisconnected, 0, pad));
            return "";
        }
        if (what == "DOWN" || what == "UP" || what == "PRESS") {
            if (!(err = arity(5, "<frame> pad <i> down|up|press <BUTTON>")).empty()) return err;
            const int b = pad_button_from_name(t[4]);
            if (b < 0) return "unknown pad button " + quoted(t[4]);
            if (what == "UP") {
                out[frame].push_back(ev(InputKind::PadUp, b, pad));
            } else {
                out[frame].push_back(ev(InputKind::PadDown, b, pad));
                if (what == "PRESS") out[frame + 1].push_back(ev(InputKind::PadUp, b, pad));
            }
            return "";
        }
        if (what == "AXIS") {
            if (!(err = arity(6, "<frame> pad <i> axis <AXIS> <value>")).empty()) return err;
            const int a = pad_axis_from_name(t[4]);
            if (a < 0) return "unknown pad axis " + quoted(t[4]);
            double v;
            // Both ends are allowed. Values outside the range are refused rather than clamped.
            if (!parse_real(t[5], v) || v < -1 || v > 1) return "axis value must be -1..1, got " + quoted(t[5]);
            out[frame].push_back(ev(InputKind::PadAxis, a, pad, v));
            return "";
        }
        return "unknown pad event " + quoted(t[3]);
    }
    return "unknown event " + quoted(t[1]);
}

// A touch on a slot that is already down is a move; settled in frame order so that the
// file's line order does not matter.
void settle_touches(InputScript& s) {
    // The map iterates in ascending frame order, so what is held carries over from one frame to
    // the next. Touches of slot 0 on frames 3 and 5, an untouch on 7 and a touch on 9 become down,
    // move, up, down.
    std::array<bool, kTouchSlots> held{};
    for (auto& [frame, events] : s) {
        for (InputEvent& e : events) {
            if (e.kind == InputKind::TouchDown) {
                if (held[size_t(e.device)]) e.kind = InputKind::TouchMove;
                held[size_t(e.device)] = true;
            } else if (e.kind == InputKind::TouchUp) {
                held[size_t(e.device)] = false;
            }
        }
    }
}

} // namespace

int key_code_from_name(std::string_view name) {
    const std::string u = upper(name);
    // Letters and digits use their ASCII values as key codes, so "z" gives 90. A lone "F" is
    // caught here as a letter and never reaches the function key test.
    if (u.size() == 1 && ((u[0] >= 'A' && u[0] <= 'Z') || (u[0] >= '0' && u[0] <= '9'))) return u[0];
    if (u.size() >= 2 && u[0] == 'F') {
        int n;
        // F1 is 112, so F2 gives 113. "F13" is out of range and falls through to the table, which
        // has no such name, giving -1.
        if (parse_int(std::string_view(u).substr(1), n) && n >= 1 && n <= 12) return 111 + n;
    }
    return lookup(kKeyNames, u);
}

// Mirrors key_code_from_name: letters, digits and F1 to F12 are computed, the rest comes from the
// table. Code 13 gives "ENTER", not its alias "RETURN".
std::string key_name_from_code(int code) {
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return std::string(1, char(code));
    if (code >= 112 && code <= 123) return "F" + std::to_string(code - 111);
    for (const Named& n : kKeyNames)
        if (n.code == code) return n.name;
    return "";
}

// Numbers are tried first, and one out of range fails without a look at the names. This form
// reaches codes 21 to 31, which have no name in the table.
int pad_button_from_name(std::string_view name) {
    int n;
    if (parse_int(name, n)) return n >= 0 && n < kPadButtons ? n : -1;
    return lookup(kPadButtonNames, upper(name));
}

// Works as for buttons; axes 6 and 7 can be given only by number.
int pad_axis_from_name(std::string_view name) {
    int n;
    if (parse_int(name, n)) return n >= 0 && n < kPadAxes ? n : -1;
    return lookup(kPadAxisNames, upper(name));
}

bool parse_input_script(std::string_view text, InputScript& out, std::string* error) {
    out.clear();
    // Lines are collected here and moved to out at the end, so a failure on a later line leaves
    // out empty.
    InputScript parsed;
    int line_no = 0;
    size_t pos = 0;
    // The test is <= so that a last line without a newline is read too; nl is then the text's size
    // and pos steps past it, ending the loop. Empty text counts as one blank line and succeeds
    // with an empty script.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++line_no;
        // The comment goes before the line is split, so a line holding only a comment yields no
        // words and is skipped. It has still been counted, which keeps the numbers in errors true
        // to the file.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const auto tokens = split(line);
        if (tokens.empty()) continue;
        const std::string err = parse_line(tokens, parsed);
        if (!err.empty()) {
            if (error) *error = "line " + std::to_string(line_no) + ": " + err;
            return false;
        }
    }
    // Has to wait until all lines are in, because a later line may name an earlier frame.
    settle_touches(parsed);
    out = std::move(parsed);
    return true;
}

bool load_input_script(const std::string& path, InputScript& out, std::string* error) {
    out.clear();
    std::string text, why;
    if (!read_script_file(path, text, kScriptFileLimit, &why)) {
        if (error) *error = path + ": " + why + "; an input script is a file of at most " + size_text(kScriptFileLimit);
        return false;
    }
    std::string err;
    if (!parse_input_script(text, out, &err)) {
        if (error) *error = path + ": " + err;
        return false;
    }
    return true;
}

} // namespace bw
