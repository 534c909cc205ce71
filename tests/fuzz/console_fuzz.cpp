// Fuzz target: arbitrary bytes as console lines. Each line is tokenized (strings, escapes, raw
// strings, macros, ';' chains); command substitution is defused ('$' dropped) so no input runs
// arbitrary game scripts, and only the macro and flag commands are carried out.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_game.h"
#include "presentation/console_cmd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bw_fuzz::start_game_once();
    Console_UndefineAllMacro();
    Console_DefineMacro("m", "Flag_Get 2 8");
    std::string text(reinterpret_cast<const char*>(data), size);
    std::erase(text, '$');
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        for (int chained = 0; chained < 64 && !line.empty(); ++chained) {
            std::vector<bw::value> tokens;
            if (Console_ParseCmd(line, tokens) && !tokens.empty() && tokens[0].is_string()) {
                const std::string& cmd = tokens[0].str();
                if (cmd == "Console_DefineMacro" || cmd == "Console_UndefineMacro" || cmd == "Console_GetMacro" ||
                    cmd == "Console_IsMacroDefined" || cmd == "Flag_Set" || cmd == "Flag_Get")
                    Console_ProcessCmd(tokens);
            }
            line = _kern_console_cmd_split;
            _kern_console_cmd_split.clear();
        }
    }
    return 0;
}
