// What the boss says in the overworld meetings, one list of pages per dialog.
#include <string>
#include <vector>

#include "boss/char_vesk.h"

namespace {

using Pages = std::vector<std::string>;

// The boss's own voice and the scene's font.
const std::string kVoice = "{voice 2}{font 5}";

std::string face(int emotion) { return kVoice + "{face 1}{face_emotion " + std::to_string(emotion) + "}"; }
// Silent, staring, red: the line right before the fight.
std::string threat() { return "{voice -1}{font 5}{face 1}{face_emotion 4}{color `red`}{space_x 8}{speed 6}"; }
// The page that only starts the fight; it closes itself so the transition shows unhidden.
std::string encounter_page() { return std::string(VESK_SCENE_ENCOUNTER) + "{end}"; }

// The first meeting, before the boss shows himself.
const Pages kGreeting = {
    kVoice + "你好啊，{sleep 10}人类。",
    kVoice + "走了这么远的路，{sleep 10}&一定很累了吧。",
    kVoice + "{speed 5}……{speed 2}……",
    kVoice + "别找了。{sleep 10}你看不见我的。{sleep 10}&至少现在还看不见。",
    kVoice + "你知道吗，{sleep 10}&这片土地以前不是这个样子的。",
    kVoice + "街上点着灯，{sleep 10}屋里有人说话，{sleep 10}&孩子们绕着那根柱子跑来跑去。",
    kVoice + "现在这里只剩下灰，{sleep 10}和风。",
    kVoice + "地底下从来没有太阳。{sleep 10}&可我们有黄昏。",
    kVoice + "每到傍晚，{sleep 10}洞顶的晶石&会一点一点暗下去，{sleep 10}&变成一种很软的橙色。",
    kVoice + "Belna 总说，{sleep 10}&那是她见过最好看的颜色。",
    kVoice + "后来，{sleep 10}晶石一块接一块地熄了。{sleep 10}&黄昏再也没有来过。",
    kVoice + "没有人去点它们。{sleep 10}&因为已经没有人了。",
    kVoice + "你往下看过吗？{sleep 10}&城的边上，{sleep 10}那道裂开的口子。",
    kVoice + "深渊。{sleep 10}&掉下去的东西，{sleep 10}从来不会发出声音。",
    kVoice + "我在那边站了很久。{sleep 10}&久到……{sleep 20}都快忘了自己在等谁。",
};

// The boss in sight: expressions 1, 2, 5, 4, 2, 1, 2, 3.
const Pages kVerdict = {
    face(1) + "现在，{sleep 10}你看见我了。",
    face(1) + "听。{sleep 20}&什么声音都没有，{sleep 10}对吧？",
    face(2) + "整个地底下，{sleep 10}都安静下来了。{sleep 10}&没有脚步，{sleep 10}没有笑声，{sleep 10}&连哭声都没有。",
    face(2) + "你知道为什么。",
    face(5) + "你做了什么，{sleep 10}&你自己比谁都清楚。",
    face(4) + "{speed 20}罪人{speed 2}。",
    face(2) + "别那样看着我。{sleep 10}&我只是把它说出来而已。",
    face(1) + "所以，{sleep 10}接下来呢？",
    face(2) + "这条街的两头都没有路了。{sleep 10}&前面是墙，{sleep 10}后面是深渊。",
    face(3) + "你还想去哪里？",
    face(3) + "……{sleep 20}说说看。",
};

const std::vector<std::vector<Pages>> kScripts = {
    // Deaths 0: the whole meeting.
    {kGreeting, kVerdict,
     {threat() + "你{sleep 20}会{sleep 20}死{sleep 20}在{sleep 20}这{sleep 20}里。", encounter_page()}},
    // Deaths 1.
    {{kVoice + "{face 1}又见面了。{sleep 10}&别急着走嘛。",
      kVoice + "{face 1}慢慢来。{sleep 10}&反正我们有的是时间。",
      kVoice + "{face 1}放心。{sleep 10}&我不会真的让你死掉的。"},
     {threat() + "这{sleep 20}场{sleep 20}游{sleep 20}戏{sleep 20}，{sleep 20}&可{sleep 20}以{sleep 20}永{sleep 20}远{sleep 20}玩{sleep 20}下{sleep 20}去。",
      encounter_page()}},
    // Deaths 2.
    {{face(4) + "这已经是第三次了。", encounter_page()}},
    // Deaths 3: counted out, and the fight starts on the same page.
    {{face(1) + "一。{sleep 60}二。{sleep 60}三。{sleep 60}" + "{face_emotion 4}死。{sleep 10}" + encounter_page()}},
    // Deaths 4 and more: nothing left to say.
    {{"{voice -1}{font 5}{face 1}{speed 5}......{speed 2}{sleep 10}" + encounter_page()}},
};

}  // namespace

int VeskScene_DialogCount(int script) {
    if (script < 0 || script >= int(kScripts.size())) return 0;
    return int(kScripts[size_t(script)].size());
}

std::vector<std::string> VeskScene_Pages(int script, int dialog) {
    if (dialog < 0 || dialog >= VeskScene_DialogCount(script)) return {};
    return kScripts[size_t(script)][size_t(dialog)];
}
