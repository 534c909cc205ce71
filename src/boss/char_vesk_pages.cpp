// What the boss says in the overworld meetings, one list of pages per dialog.
#include <iterator>
#include <string>
#include <vector>

#include "boss/char_vesk.h"
#include "presentation/lang.h"

namespace {

using Pages = std::vector<std::string>;

// The boss's own voice and the scene's font.
const std::string kVoice = "{voice 2}{font 5}";

std::string face(int emotion) { return kVoice + "{face 1}{face_emotion " + std::to_string(emotion) + "}"; }
// Silent, staring, red: the line right before the fight.
std::string threat() { return "{voice -1}{font 5}{face 1}{face_emotion 4}{color `red`}{space_x 8}{speed 6}"; }
// The page that only starts the fight; it closes itself so the transition shows unhidden.
std::string encounter_page() { return std::string(VESK_SCENE_ENCOUNTER) + "{end}"; }

// The pages under "<key>.0", "<key>.1", ... in the boss's voice.
Pages voiced(const std::string& key) {
    Pages p;
    for (const std::string& page : Lang_GetList(key)) p.push_back(kVoice + page);
    return p;
}

// The boss in sight; one expression a page.
Pages verdict() {
    static const int kEmotions[] = {1, 1, 2, 2, 5, 4, 2, 1, 2, 3, 3};
    const Pages pages = Lang_GetList("scene.verdict");
    Pages p;
    for (size_t i = 0; i < pages.size(); ++i) p.push_back(face(i < std::size(kEmotions) ? kEmotions[i] : 1) + pages[i]);
    return p;
}

// One list of pages per dialog, for each of the five scripts.
std::vector<std::vector<Pages>> scripts() {
    return {
        // Deaths 0: the whole meeting; the boss unseen, then in sight.
        {voiced("scene.greeting"), verdict(), {threat() + Lang_GetString("scene.threat"), encounter_page()}},
        // Deaths 1.
        {voiced("scene.again"), {threat() + Lang_GetString("scene.again.threat"), encounter_page()}},
        // Deaths 2.
        {{face(4) + Lang_GetString("scene.third"), encounter_page()}},
        // Deaths 3: counted out, and the fight starts on the same page.
        {{face(1) + Lang_GetString("scene.count") + encounter_page()}},
        // Deaths 4 and more: nothing left to say.
        {{"{voice -1}{font 5}{face 1}{speed 5}" + Lang_GetString("scene.silence") + "{speed 2}{sleep 10}" + encounter_page()}},
    };
}

}  // namespace

int VeskScene_DialogCount(int script) {
    if (script < 0 || script >= 5) return 0;
    return int(scripts()[size_t(script)].size());
}

std::vector<std::string> VeskScene_Pages(int script, int dialog) {
    if (dialog < 0 || dialog >= VeskScene_DialogCount(script)) return {};
    return scripts()[size_t(script)][size_t(dialog)];
}
