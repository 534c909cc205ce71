#include "presentation/console_cmd.h"

#include <charconv>
#include <cmath>

#include "base/charconv.h"
#include "runtime/runtime.h"
#include "runtime/scripts.h"

std::string _kern_console_cmd_split;

namespace {

// Commands under a "!" mark raise this; while it is above 0 the interpreter prints nothing.
int g_silent = 0;
// Command strings and scripts may run lines inside lines; a macro naming itself must not
// take the stack down with it.
int g_depth = 0;
constexpr int kMaxDepth = 32;
constexpr size_t kMaxScriptArgs = 15;
// The depth limit keeps the stack, not the clock: a macro that runs itself twice would still make
// 2^32 calls. So one typed line, with every command it runs inside it, has a budget of commands and
// of text handled (texts that double on every turn run out quickly too); it is counted, not timed,
// so that a line does the same work on every machine.
constexpr long kLineCommands = 10000;
constexpr size_t kLineBytes = size_t(16) << 20;
long g_commands_left = 0;
size_t g_bytes_left = 0;
bool g_spent = false;

// Takes one command's share of the line's budget; false, told once a line, when it has run out.
bool spend(size_t text, std::span<const bw::value> tokens) {
    size_t bytes = text;
    for (const bw::value& v : tokens) bytes += v.is_string() ? v.str().size() : 0;
    if (!g_spent && g_commands_left > 0 && bytes <= g_bytes_left) {
        --g_commands_left;
        g_bytes_left -= bytes;
        return true;
    }
    if (!g_spent)
        Console_OutputLine("Line stopped: it ran out of its budget of " + std::to_string(kLineCommands) + " commands and " +
                           std::to_string(kLineBytes >> 20) + " MiB of text!");
    g_spent = true;
    return false;
}

// The mute covers only messages sent through here; a script that calls Console_OutputLine directly
// still prints.
void out(const std::string& line) {
    if (g_silent == 0) Console_OutputLine(line);
}

// Adds to the mute count and takes the same amount off on destruction, so every early return
// restores it. Being a count, an inner command without a mark cannot end the mute of an outer one.
struct SilentScope {
    bool on;
    explicit SilentScope(bool s) : on(s) { g_silent += on; }
    ~SilentScope() { g_silent -= on; }
};

std::unordered_map<std::string, bw::value>& macros() {
    // Lines may arrive before the controller's start-up or after its end; keep a table anyway.
    if (!_kern_console_map_macro) _kern_console_map_macro = std::make_unique<std::unordered_map<std::string, bw::value>>();
    return *_kern_console_map_macro;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }
std::string shown(const bw::value& v) { return v.is_string() ? quoted(v.str()) : v.to_string(); }

// A number-like token that is not a well-formed number ("1-2", "1.2.3", "-") reads as its
// longest valid numeric prefix, so "1-2" is 1 and "-" or "." is 0.
double number_of(const std::string& s) {
    double d = 0;
    const char* b = s.data();
    if (bw::from_chars_real(b, b + s.size(), d).ec != std::errc()) return 0;
    return d;
}

int round_id(const bw::value& v) {
    const double d = v.num();
    // lround has no meaningful result for infinity or NaN, so these become bw::kNone before the id
    // is looked up.
    return std::isfinite(d) ? int(std::lround(d)) : bw::kNone;
}

bw::value run_script(const bw::Script& s, std::span<const bw::value> args) {
    bw::ScriptFn fn = s.fn;  // the registry may re-index while the script runs
    return fn(args);
}

bw::value process(std::span<const bw::value> t, bool silent);

// Accepts a script name or a rounded numeric id. Tokens from the third on are the script's
// arguments.
bw::value cmd_script_execute(std::span<const bw::value> t) {
    if (t.size() < 2) {
        out("Target script must be a real or a string!");
        return 0;
    }
    const bw::ScriptRegistry& reg = bw::ScriptRegistry::get();
    const bw::Script* s = nullptr;
    if (t[1].is_string()) {
        s = reg.find(std::string_view(t[1].str()));
        if (!s) {
            out("Script with name " + quoted(t[1].str()) + " doesn't exists!");
            return 0;
        }
    } else {
        const int id = round_id(t[1]);
        s = id >= 0 ? reg.find(id) : nullptr;
        if (!s) {
            out("Script " + t[1].to_string() + " doesn't exists!");
            return 0;
        }
    }
    bw::value result(-1);
    // With more than 15 arguments the script is not run, and -1 is reported and returned in place
    // of its result.
    if (t.size() - 2 <= kMaxScriptArgs) result = run_script(*s, t.subspan(2));
    out("Return value: " + shown(result));
    return result;
}

bw::value cmd_room_goto(std::span<const bw::value> t) {
    if (t.size() < 2) {
        out("Target room must be a real or a string!");
        return 0;
    }
    bw::Runtime& r = bw::rt();
    int id;
    if (t[1].is_string()) {
        id = r.room_find(t[1].str());
        // The lookup result goes through room_exists before use, so an unknown name is reported
        // here and never reaches room_goto.
        if (!r.room_exists(id)) {
            out("Room with name " + quoted(t[1].str()) + " doesn't exists!");
            return 0;
        }
    } else {
        id = round_id(t[1]);
        if (!r.room_exists(id)) {
            out("Room " + t[1].to_string() + " doesn't exists!");
            return 0;
        }
    }
    r.room_goto(id);
    out("Room goto succeeded.");
    return 1;
}

// Checks shared by define and undefine; the name, or nullptr after reporting.
const std::string* macro_name(std::span<const bw::value> t) {
    if (t.size() < 2 || !t[1].is_string()) {
        out("Macro name must be a string!");
        return nullptr;
    }
    // The parser reads number-like tokens as numbers before it looks for macros, so a macro called
    // "12" could not be reached. The empty name is refused by the same test.
    if (Console_IsRealString(t[1].str())) {
        out("Macro name is invalid!");
        return nullptr;
    }
    // The pointer refers into the token list, so it is valid only as long as the caller's tokens
    // are.
    return &t[1].str();
}

// The name has to be quoted, as in define "hp" 20. A bare hp would be looked up as a macro during
// parsing, and its value would become the name.
bw::value cmd_define(std::span<const bw::value> t) {
    const std::string* name = macro_name(t);
    if (!name) return 0;
    if (t.size() < 3) {
        out("Macro value must be a real or a string!");
        return 0;
    }
    // Console_DefineMacro refuses a name that exists, so removing it first is what lets define
    // overwrite.
    Console_UndefineMacro(*name);
    if (!Console_DefineMacro(*name, t[2])) {
        out("Unknown error!");
        return 0;
    }
    out(quoted(*name) + " -> " + shown(t[2]));
    return 1;
}

bw::value cmd_undefine(std::span<const bw::value> t) {
    const std::string* name = macro_name(t);
    if (!name) return 0;
    if (!Console_IsMacroDefined(*name)) {
        out("Macro " + quoted(*name) + " is not defined yet!");
        return 0;
    }
    if (!Console_UndefineMacro(*name)) {
        out("Unknown error!");
        return 0;
    }
    out(quoted(*name) + " -> UNDEFINED");
    return 1;
}

bw::value process(std::span<const bw::value> t, bool silent) {
    if (t.empty()) return 0;
    // The first token may be a number when a script calls Console_ProcessCmd directly, so it is
    // converted to text.
    std::string name = t[0].is_string() ? t[0].str() : t[0].to_string();
    if (!name.empty() && name[0] == '!') {
        silent = true;
        name.erase(0, 1);
    }
    // Held until this function returns, so it also mutes error messages and any lines the command
    // runs inside.
    SilentScope quiet(silent);

    if (name == "clear") {
        Console_Clear();
        return 1;
    }
    if (name == "echo") {
        if (t.size() < 2) {
            out("Echo value must be a real or a string!");
            return 0;
        }
        out(t[1].to_string());
        return 1;
    }
    if (name == "define" || name == "macro_define") return cmd_define(t);
    if (name == "undefine" || name == "macro_undefine") return cmd_undefine(t);
    if (name == "undefine_all" || name == "macro_undefine_all") {
        Console_UndefineAllMacro();
        out("ALL -> UNDEFINED");
        return 1;
    }
    if (name == "quit" || name == "exit") {
        bw::rt().game_end();
        return 1;
    }
    if (name == "restart") {
        bw::rt().game_restart();
        return 1;
    }
    if (name == "room_goto") return cmd_room_goto(t);
    if (name == "room_restart") {
        bw::rt().room_restart();
        out("Room restart succeeded.");
        return 1;
    }
    if (name == "script_execute") return cmd_script_execute(t);

    // Built-in names were tested first, so a script sharing one can be run only through
    // script_execute.
    if (bw::ScriptRegistry::get().find(std::string_view(name))) {
        std::vector<bw::value> again;
        again.reserve(t.size() + 1);
        again.emplace_back("script_execute");
        again.emplace_back(name);
        again.insert(again.end(), t.begin() + 1, t.end());
        // The line foo 3 becomes script_execute "foo" 3. That name is a built-in, so the recursion
        // goes one level deep.
        return process(again, silent);
    }
    out("Unknown command or script " + quoted(name) + "!");
    return 0;
}

}  // namespace

// Tests the characters, not the form: "1-2" and "-" pass too, and number_of then settles their
// value.
int Console_IsRealString(const std::string& text) {
    for (char c : text)
        if (!(c >= '0' && c <= '9') && c != '.' && c != '-') return 0;
    return 1;
}

int Console_ParseCmd(const std::string& line, std::vector<bw::value>& tokens) {
    tokens.clear();
    // Set only once the line is done: command strings run whole lines of their own meanwhile.
    std::string remainder;
    std::string cur;
    bool in_string = false, raw = false, command = false, was_string = false;
    bool failed = false;

    // Ends the current token. The flags are copied and reset first so that the next token starts
    // clean even when this one is empty and dropped, as with repeated spaces or "".
    auto finish = [&] {
        const bool str = was_string, cmd = command;
        was_string = command = raw = false;
        if (cur.empty()) return;
        std::string text = std::move(cur);
        cur.clear();
        if (str) {
            if (!cmd) tokens.emplace_back(std::move(text));
            else {
                // A command string runs at once, before the command whose line it stands in, and
                // its result becomes the token.
                bw::value v = Console_ExecuteCmd(text);
                // The first token names a command, so a numeric result in that place is turned
                // into text.
                tokens.push_back(tokens.empty() && !v.is_string() ? bw::value(v.to_string()) : v);
            }
        } else if (tokens.empty()) {
            // The first token is taken as it stands, so a number or macro name there is not looked
            // up.
            tokens.emplace_back(std::move(text));
        } else if (Console_IsRealString(text)) {
            tokens.emplace_back(number_of(text));
        } else if (Console_IsMacroDefined(text)) {
            tokens.push_back(Console_GetMacro(text));
        } else {
            out("Undefined macro " + quoted(text) + "!");
            failed = true;
        }
    };

    const size_t n = line.size();
    for (size_t i = 0; i <= n && !failed; ++i) {
        if (i == n) {  // the extra pass: end of line ends the token, quoted or not
            finish();
            break;
        }
        const char c = line[i];
        if (in_string) {
            if (c == '"') {
                in_string = false;
                finish();
            } else if (c == '\\' && !raw && i + 1 < n) {
                // \n and \r become control characters, and any other escaped character stands for
                // itself, so \" puts a quote inside the string. Raw strings keep the backslash and
                // end at the first quote.
                const char e = line[++i];
                cur += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
            } else {
                cur += c;
            }
            continue;
        }
        if (c == ' ') {
            finish();
        } else if (c == '"') {
            // The text touching the opening quote is only searched for marks, then dropped: @
            // makes the string raw, $ makes it a command, and both may be combined.
            raw = cur.find('@') != std::string::npos;
            command = cur.find('$') != std::string::npos;
            cur.clear();
            in_string = was_string = true;
        } else if (c == ';') {
            // Semicolons inside strings never get here, as the string branch above handles them.
            remainder = line.substr(i + 1);
            finish();
            break;
        } else {
            cur += c;
        }
    }

    if (failed) {
        // An undefined macro also stops the commands after it in the chain; those before it have
        // already run.
        tokens.clear();
        _kern_console_cmd_split.clear();
        return 0;
    }
    _kern_console_cmd_split = std::move(remainder);
    // An empty piece gives 0 but keeps the remainder, so in ";echo 1" the echo still runs.
    return tokens.empty() ? 0 : 1;
}

bw::value Console_ProcessCmd(std::span<const bw::value> tokens) { return process(tokens, false); }

bw::value Console_ExecuteCmd(const std::string& line) {
    if constexpr (!KERN_CONSOLE_ENABLED) return 0;
    if (g_depth >= kMaxDepth) {
        out("Command nesting too deep!");
        return 0;
    }
    if (g_depth == 0) {  // a line of its own: a fresh budget
        g_commands_left = kLineCommands;
        g_bytes_left = kLineBytes;
        g_spent = false;
    }
    if (g_spent) return 0;
    ++g_depth;
    struct Leave { ~Leave() { --g_depth; } } leave;

    // The chain runs as a loop rather than by recursion so long chains cost no stack.
    bw::value first(0);
    std::string next = line;
    for (bool head = true;; head = false) {
        _kern_console_cmd_split.clear();
        std::vector<bw::value> tokens;
        const bool ok = Console_ParseCmd(next, tokens) != 0;
        std::string rest = std::move(_kern_console_cmd_split);
        _kern_console_cmd_split.clear();
        bw::value result(0);
        if (ok && spend(next.size() - rest.size(), tokens)) result = Console_ProcessCmd(tokens);
        if (head) first = result;
        if (rest.empty() || g_spent) break;
        next = std::move(rest);
    }
    return first;
}

int Console_DefineMacro(const bw::value& name, const bw::value& val) {
    if constexpr (!KERN_CONSOLE_ENABLED) return 0;
    if (!name.is_string() || Console_IsRealString(name.str())) return 0;
    auto& m = macros();
    // An existing macro keeps its value, and the caller learns of it by the 0.
    if (m.count(name.str())) return 0;
    m.emplace(name.str(), val);
    return 1;
}

int Console_UndefineMacro(const bw::value& name) {
    if (!name.is_string()) return 0;
    return macros().erase(name.str()) ? 1 : 0;
}

int Console_UndefineAllMacro() {
    macros().clear();
    return 1;
}

bw::value Console_GetMacro(const bw::value& name) {
    if (!name.is_string()) return 0;
    auto& m = macros();
    auto it = m.find(name.str());
    // A macro holding 0 looks the same as a missing one, so the parser asks Console_IsMacroDefined
    // first.
    return it == m.end() ? bw::value(0) : it->second;
}

int Console_IsMacroDefined(const bw::value& name) {
    return name.is_string() && macros().count(name.str()) ? 1 : 0;
}

// Values here are always a number or a text, so the third macro of the set, "undefined",
// has no value to hold and is left out, just as its definition would be refused.
int Console_Custom() {
    // Running this again changes nothing while both names exist, but it is needed to bring them
    // back after undefine_all.
    Console_DefineMacro("true", 1);
    Console_DefineMacro("false", 0);
    return 0;
}

BW_SCRIPT(Console_ExecuteCmd);
BW_SCRIPT(Console_IsRealString);
BW_SCRIPT(Console_DefineMacro);
BW_SCRIPT(Console_UndefineMacro);
BW_SCRIPT(Console_UndefineAllMacro);
BW_SCRIPT(Console_GetMacro);
BW_SCRIPT(Console_IsMacroDefined);
BW_SCRIPT(Console_Custom);
// Token lists travel as the script's arguments.
BW_SCRIPT_FN(Console_ProcessCmd, [](std::span<const bw::value> a) { return Console_ProcessCmd(a); });
// A script gets only the 1 or 0, not the tokens. The parse still sets the shared remainder and
// runs any command strings.
BW_SCRIPT_FN(Console_ParseCmd, [](std::span<const bw::value> a) -> bw::value {
    std::vector<bw::value> tokens;
    return Console_ParseCmd(a.empty() ? std::string() : a[0].to_string(), tokens);
});
