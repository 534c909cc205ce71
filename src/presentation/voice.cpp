#include "presentation/voice.h"

const std::vector<std::string>& Voice_Group(int group) {
    static const std::vector<std::string> groups[TYPER_VOICE_GROUPS] = {
        {"snd_txt1"},  // the default dialog blip
        {"snd_txt2"},  // plain narration
        {"snd_txt3"},  // the boss
    };
    static const std::vector<std::string> none;
    return group >= 0 && group < TYPER_VOICE_GROUPS ? groups[group] : none;
}
