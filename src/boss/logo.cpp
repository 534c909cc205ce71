#include "boss/logo.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "boss/globals.h"
#include "core/input_map.h"
#include "core/save_file.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "presentation/anim.h"
#include "presentation/console.h"
#include "presentation/pixel_font.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/files.h"
#include "runtime/scripts.h"

BW_REGISTER(logo, bw::Instance) {
    f.add("_hint", &logo::_hint).add("start", &logo::start).add("set", &logo::set);
    f.add("xx", &logo::xx).add("yy", &logo::yy).add("yyy", &logo::yyy).add("yyyy", &logo::yyyy);
    f.add("xz1", &logo::xz1).add("xz2", &logo::xz2).add("xz3", &logo::xz3).add("xz4", &logo::xz4);
    f.add("xz5", &logo::xz5).add("bm", &logo::bm);
}

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kYellow = 0x00FFFF, kRed = 0x0000FF, kGray = 0x808080;
constexpr int kKeyO = 'O';
// The panel is laid out for a small pixel face (texts at scale 2 stand 20 pixels apart). The face
// here is twice as fine, so scale 2 draws it at 1; small print stays at 1 to remain legible.
constexpr int kFontPx = 16;
double face_scale(double scale) { return scale >= 2 ? scale / 2 : 1; }


bw::gfx::Font* title_font() { return PixelFont("font_title", kFontPx); }

bool confirm_pressed() {
    // The bound confirm input once the input map offers it; its two default keys until then.
    const bw::Script* s = bw::ScriptRegistry::get().find("Input_IsPressed");
    if (s) {
        const std::array<bw::value, 1> a{double(INPUT_CONFIRM)};
        return s->fn(a).truthy();
    }
    return bw::keyboard_check_pressed(bw::vk::enter) || bw::keyboard_check_pressed('Z');
}

void play(const char* name) {
    bw::audio::Mixer& m = bw::rt().mixer();
    const int id = m.sound_id(name);
    if (id >= 0) m.play(id);
}

bool inside(double mx, double my, double l, double t, double r, double b) {
    return mx >= l && mx <= r && my >= t && my <= b;
}

// Text in the title font; `fade` runs the colour down to white at the bottom.
void text(bw::gfx::Canvas& c, double x, double y, const std::string& s, uint32_t col, double scale = 2,
          bool centred = false, bool fade = false) {
    bw::gfx::Font* f = title_font();
    if (!f) return;
    c.set_halign(centred ? bw::gfx::HAlign::centre : bw::gfx::HAlign::left);
    c.set_valign(bw::gfx::VAlign::top);
    const uint32_t bottom = fade ? kWhite : col;
    const double k = face_scale(scale);
    c.draw_text_ext(*f, x, y, s, k, k, 0, col, col, bottom, bottom, 1);
    c.set_halign(bw::gfx::HAlign::left);
}

const std::array<const char*, 12> kNotes = {
    "这个游戏做得很赶，前后只花了很短的时间。",
    "难度和动画都还没有完全调好，请多包涵。",
    "有些地方还很粗糙，偶尔会死得莫名其妙。",
    "下面写几条不太显眼的规则，供你参考。",
    "（读到这里还没死过的话，你大概还没开始玩。）",
    "左边的竖条是镇定值，被打中时它会下降。",
    "镇定值过低时，镇定等级就会上升。",
    "镇定等级会持续扣HP，紫色护盾也挡不住。",
    "紫盾现在保住最后10点HP而非1点，不会被扣死。",
    "最终回合的雨本来会阻止镇定恢复，现在已无影响。",
    "最终回合碰到手掌，灵魂会被拖进红河而死。",
    "雨的作用由眼睛的效果代替，最终回合不再恢复镇定。",
};

const std::array<const char*, 6> kCreditRoles = {
    "原作：灰烬灯与地底旧事的讲述者们",
    "软件与框架：Bramblewick Engine / 苔原",
    "设定：墨砂、回声井",
    "美术：白蕨",
    "音乐：枯枝、铁铃",
    "制作：灰烬灯",
};

const std::array<const char*, 3> kCreditClosing = {
    "这里只列出了主要的制作者。",
    "感谢每一位帮过忙的人，也包括没写在这里的你们。",
    "祝你玩得开心，别在红河边停留太久。",
};

}  // namespace

void Logo_LoadSaves() {
    Logo_ReadCounters();
    Logo_ReadSettings();
}

void Logo_ReadCounters() { Save_ReadValues("dravik.sav", {{&die, 0, kCounterMax}, {&f2, 0, kCounterMax}}); }

void Logo_ReadSettings() {
    Save_ReadValues("draviknd.sav", {{&nd, 0, 2}});
    Save_ReadValues("dravikqte.sav", {{&QTEindex, 0, 1}});
    Save_ReadValues("dravikndtg.sav", {{&nd0, 0, 1}, {&nd1, 0, 1}, {&nd2, 0, 1}});
}

bool Logo_WriteCounters() { return Save_WriteValues("dravik.sav", {die, f2}); }
bool Logo_WriteDifficulty() { return Save_WriteValues("draviknd.sav", {nd}); }
bool Logo_WriteAimBar() { return Save_WriteValues("dravikqte.sav", {QTEindex}); }
bool Logo_WriteCleared() { return Save_WriteValues("dravikndtg.sav", {nd0, nd1, nd2}); }

void logo::on_create() {
    _hint = 0;
    alarm[0] = 200;
    play("snd_logo");
    start = 0;
    Logo_ReadCounters();
    set = 0;
    xx = yy = 0;
    yyy = -20;
    yyyy = 520;
    bm = -1;
    Logo_ReadSettings();
    xz1 = xz2 = xz3 = xz4 = xz5 = 0;
    yyyy = 520;
    title_font();
}

void logo::on_alarm(int timer) {
    if (timer == 0) _hint = 1;
    if (timer == 1) bw::rt().room_goto_next();
}

// The pan may still have a frame to run; the next room's camera starts where it resets.
void logo::on_room_end() {
    if (camera* c = bw::instance_first<camera>()) Anim_Destroy(c->id, "x");
}

void logo::on_step() {
    if (confirm_pressed() && start == 0) {
        start = 1;
        if (camera* c = bw::instance_first<camera>())
            Anim_Create(c->id, "x", 1 /* sine */, 2 /* in-out */, c->x, 640, 60);
        alarm[1] = 60;
    }
    if (bw::keyboard_check_pressed(kKeyO)) set = 1;

    if (set > 0) {
        xx += (230 - xx) * 0.04;
        yy += (120 - yy) * 0.07;
        yyy += (180 - yyy) * 0.03;
    }
    if (set == 1) {
        const double mx = bw::mouse_x(), my = bw::mouse_y();
        const bool click = bw::mouse_check_button_pressed(0);
        xz1 = inside(mx, my, 480, 85, 530, 105) ? 1 : inside(mx, my, 480, 105, 530, 125) ? 2 : 0;
        xz2 = inside(mx, my, 330, 160, 390, 183) ? 1 : inside(mx, my, 420, 160, 480, 183) ? 2 : 0;
        xz3 = inside(mx, my, 290, 210, 350, 233) ? 1 : 0;
        xz4 = inside(mx, my, 220, 250, 280, 273) ? 1 : 0;
        xz5 = inside(mx, my, 360, 250, 420, 273) ? 1 : 0;
        if (click) {
            if (xz1 == 1) {
                play("snd_save");
                nd += 1;
                if (nd == 3) nd = 2;
                Logo_WriteDifficulty();
            } else if (xz1 == 2) {
                play("snd_save");
                nd -= 1;
                if (nd == -1) nd = 0;
                Logo_WriteDifficulty();
            }
            if (xz2 != 0) {
                play("snd_save");
                QTEindex = xz2 == 1 ? 0 : 1;
                Logo_WriteAimBar();
            }
            if (xz3 == 1) {
                play("snd_save");
                die = 0;
                f2 = 0;
                Logo_WriteCounters();
            }
            if (xz4 == 1) {
                play("snd_save");
                set = 2;
            } else if (xz5 == 1) {
                play("snd_save");
                set = 3;
            }
        }
    }
    if (set > 1) yyyy += (220 - yyyy) * 0.06;
}

void logo::on_draw() {
    bw::gfx::Canvas& c = bw::rt().canvas();
    if (const bw::gfx::Sprite* s = bw::Assets::get().sprite(bw::Assets::get().sprite_id("spr_logo")))
        c.draw_sprite(*s, 0, 320, 200, 3, 3);
    if (_hint == 1) {
        text(c, 320, 360, "[按下Z键继续]", kGray, 2, true);
        text(c, 320, 385, "[按下O查看更多]", kGray, 2, true);
    }
    if (set <= 0 && xx < 0.5) return;

    c.set_colour(kWhite);
    c.draw_rectangle(320 - xx - 5, yyy - yy - 5, 320 + xx + 5, yyy + yy + 5);
    c.set_colour(0);
    c.draw_rectangle(320 - xx, yyy - yy, 320 + xx, yyy + yy);
    c.set_colour(kWhite);

    // The panel's contents go through a surface so that only its black inside shows them.
    bw::gfx::Image surf(640, 480, 0);
    if (!c.push_target(&surf)) return;
    bm = 1;
    text(c, 110, 80, "死亡次数:" + bw::format_number(die), kWhite);
    text(c, 110, 110, "重开次数:" + bw::format_number(f2), kWhite);
    text(c, 330, 95, "难度:", kWhite);
    static const std::array<const char*, 3> names{"Simple", "Hard", "Hell"};
    static const std::array<uint32_t, 3> tops{kYellow, kGray, kRed};
    if (nd == 0 || nd == 1 || nd == 2) {
        text(c, 400, 95, names[size_t(nd)], tops[size_t(nd)], 2, false, true);
        const double cleared = nd == 0 ? nd0 : nd == 1 ? nd1 : nd2;
        if (cleared == 1) text(c, 400, 120, "已通过!!!", kYellow, 1, false, true);
    }
    text(c, 480, 85, "UP", xz1 == 1 ? kYellow : kWhite);
    text(c, 480, 105, "DOWN", xz1 == 2 ? kYellow : kWhite);
    text(c, 220, 160, "校准条皮肤:", kWhite, 2, true);
    text(c, 360, 160, "旧版", xz2 == 1 ? kYellow : QTEindex == 0 ? kRed : kWhite, 2, true, true);
    text(c, 450, 160, "新版", xz2 == 2 ? kYellow : QTEindex == 1 ? kRed : kWhite, 2, true, true);
    text(c, 320, 210, "重置", xz3 == 1 ? kYellow : kWhite, 2, true);
    text(c, 250, 250, "查看更多", xz4 == 1 ? kYellow : kWhite, 2, true);
    text(c, 390, 250, "感谢名单", xz5 == 1 ? kYellow : kWhite, 2, true);

    // The second page slides up over the settings.
    c.set_colour(kWhite);
    c.draw_rectangle(320 - xx - 5, yyyy - 205, 320 + xx + 5, yyyy + 205);
    c.set_colour(0);
    c.draw_rectangle(320 - xx, yyyy - 200, 320 + xx, yyyy + 200);
    c.set_colour(kWhite);
    if (set == 2) {
        text(c, 320, yyyy - 150, "关于本游戏的闲言碎语", kWhite, 2, true);
        for (size_t i = 0; i < kNotes.size(); ++i) text(c, 320, yyyy - 105 + 15 * double(i), kNotes[i], kWhite, 1, true);
    } else if (set == 3) {
        text(c, 320, yyyy - 150, "感谢名单", kWhite, 2, true);
        for (size_t i = 0; i < kCreditRoles.size(); ++i)
            text(c, 320, yyyy - 105 + 15 * double(i), kCreditRoles[i], kWhite, 1, true);
        for (size_t i = 0; i < kCreditClosing.size(); ++i)
            text(c, 320, yyyy + 15 * double(i), kCreditClosing[i], kWhite, 1, true);
    }
    c.pop_target();

    const int l = int(std::lround(320 - xx)), t = int(std::lround(yyy - yy));
    const int w = int(std::lround(320 + xx)) - l + 1, h = int(std::lround(yyy + yy)) - t + 1;
    if (w > 0 && h > 0) c.draw_image_part(surf, l, t, w, h, l, t);
    bm = -1;
}
