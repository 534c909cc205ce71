#include "boss/logo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "core/fight_globals.h"
#include "core/game_settings.h"
#include "core/input_map.h"
#include "core/save_file.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "presentation/anim.h"
#include "presentation/console.h"
#include "presentation/lang.h"
#include "presentation/pixel_font.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/files.h"
#include "runtime/named.h"
#include "runtime/scripts.h"

// Sprites known here by name, checked at start-up.
namespace {
const bw::SpriteName kSprLogo("spr_logo");
}  // namespace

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
// The pages' own face: the smallest bitmap CJK face that carries every character they use, drawn
// at the layout's own scales (body 1, titles 2), so the 15-pixel line pitch leaves air.
constexpr int kPageFontPx = 12;
bw::gfx::Font* page_font() { return PixelFont("font_page", kPageFontPx, "fonts/wenquanyi_9pt.pcf"); }

bool confirm_pressed() { return Input_IsPressed(INPUT_CONFIRM); }

// Anything the player pressed this frame: a key, a mouse button, a finger, a pad's button.
bool anything_pressed() {
    const bw::InputState& in = bw::rt().input();
    auto any = [](const auto& buttons) {
        return std::any_of(buttons.begin(), buttons.end(), [](const bw::ButtonState& b) { return b.pressed; });
    };
    if (any(in.key) || any(in.mouse)) return true;
    for (const auto& t : in.touch)
        if (t.b.pressed) return true;
    for (const auto& p : in.pad)
        if (any(p.button)) return true;
    return false;
}

bool inside(double mx, double my, double l, double t, double r, double b) {
    return mx >= l && mx <= r && my >= t && my <= b;
}

// Text in the title font (or, with `page`, the pages' small face at the scale as given); `fade`
// runs the colour down to white at the bottom.
void text(bw::gfx::Canvas& c, double x, double y, const std::string& s, uint32_t col, double scale = 2,
          bool centred = false, bool fade = false, bool page = false) {
    bw::gfx::Font* f = page ? page_font() : title_font();
    if (!f) return;
    c.set_halign(centred ? bw::gfx::HAlign::centre : bw::gfx::HAlign::left);
    c.set_valign(bw::gfx::VAlign::top);
    const uint32_t bottom = fade ? kWhite : col;
    const double k = page ? scale : face_scale(scale);
    c.draw_text_ext(*f, x, y, s, k, k, 0, col, col, bottom, bottom, 1);
    c.set_halign(bw::gfx::HAlign::left);
}

}  // namespace

uint32_t Logo_DifficultyColour(int nd) {
    static const std::array<uint32_t, 3> tops{kYellow, kGray, kRed};
    return tops[size_t(std::clamp(nd, 0, 2))];
}

std::string Logo_CounterText(double n) {
    // A save may hold any number; the panel has room for six digits.
    if (std::isnan(n) || n < 0) return "0";
    if (n >= 1e6) return "999999+";
    return bw::format_number(std::floor(n));
}

void logo::on_create() {
    _hint = 0;
    alarm[0] = 200;
    bw::play_sound("snd_logo");
    start = 0;
    set = 0;
    xx = yy = 0;
    yyy = -20;
    yyyy = 520;
    bm = -1;
    Dravik_LoadSaves();
    xz1 = xz2 = xz3 = xz4 = xz5 = 0;
    yyyy = 520;
    title_font();
    page_font();
    notice_ = Settings_ShowFlashNotice();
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
    // The press that puts the notice away does what it does on the title as well: the notice
    // only asks to be read, it holds nothing up.
    if (notice_ && anything_pressed()) {
        notice_ = false;
        Settings_FlashNoticeSeen();
    }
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
                bw::play_sound("snd_save");
                nd += 1;
                if (nd == 3) nd = 2;
                Dravik_WriteDifficulty();
            } else if (xz1 == 2) {
                bw::play_sound("snd_save");
                nd -= 1;
                if (nd == -1) nd = 0;
                Dravik_WriteDifficulty();
            }
            if (xz2 != 0) {
                bw::play_sound("snd_save");
                QTEindex = xz2 == 1 ? 0 : 1;
                Dravik_WriteAimBar();
            }
            if (xz3 == 1) {
                bw::play_sound("snd_save");
                die = 0;
                f2 = 0;
                Dravik_WriteCounters();
            }
            if (xz4 == 1) {
                bw::play_sound("snd_save");
                set = 2;
            } else if (xz5 == 1) {
                bw::play_sound("snd_save");
                set = 3;
            }
        }
    }
    if (set > 1) yyyy += (220 - yyyy) * 0.06;
}

void logo::on_draw() {
    bw::gfx::Canvas& c = bw::rt().canvas();
    if (const bw::gfx::Sprite* s = kSprLogo.sprite())
        c.draw_sprite(*s, 0, 320, 200, 3, 3);
    if (_hint == 1) {
        text(c, 320, 360, Input_FillHints(Lang_GetString("title.hint.confirm")), kGray, 2, true);
        text(c, 320, 385, Lang_GetString("title.hint.more"), kGray, 2, true);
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
    text(c, 110, 80, Lang_GetString("title.deaths") + Logo_CounterText(die), kWhite);
    text(c, 110, 110, Lang_GetString("title.restarts") + Logo_CounterText(f2), kWhite);
    text(c, 330, 95, Lang_GetString("title.difficulty"), kWhite);
    if (nd == 0 || nd == 1 || nd == 2) {
        text(c, 400, 95, Lang_GetString("title.difficulty." + std::to_string(int(nd))), Logo_DifficultyColour(int(nd)), 2, false, true);
        const double cleared = nd == 0 ? nd0 : nd == 1 ? nd1 : nd2;
        if (cleared == 1) text(c, 400, 120, Lang_GetString("title.cleared"), kYellow, 1, false, true, true);
    }
    text(c, 480, 85, Lang_GetString("title.up"), xz1 == 1 ? kYellow : kWhite);
    text(c, 480, 105, Lang_GetString("title.down"), xz1 == 2 ? kYellow : kWhite);
    text(c, 220, 160, Lang_GetString("title.aim_bar"), kWhite, 2, true);
    text(c, 360, 160, Lang_GetString("title.aim_bar.old"), xz2 == 1 ? kYellow : QTEindex == 0 ? kRed : kWhite, 2, true, true);
    text(c, 450, 160, Lang_GetString("title.aim_bar.new"), xz2 == 2 ? kYellow : QTEindex == 1 ? kRed : kWhite, 2, true, true);
    text(c, 320, 210, Lang_GetString("title.reset"), xz3 == 1 ? kYellow : kWhite, 2, true);
    text(c, 250, 250, Lang_GetString("title.more"), xz4 == 1 ? kYellow : kWhite, 2, true);
    text(c, 390, 250, Lang_GetString("title.credits"), xz5 == 1 ? kYellow : kWhite, 2, true);

    // The second page slides up over the settings.
    c.set_colour(kWhite);
    c.draw_rectangle(320 - xx - 5, yyyy - 205, 320 + xx + 5, yyyy + 205);
    c.set_colour(0);
    c.draw_rectangle(320 - xx, yyyy - 200, 320 + xx, yyyy + 200);
    c.set_colour(kWhite);
    if (set == 2) {
        text(c, 320, yyyy - 150, Lang_GetString("title.notes.title"), kWhite, 2, true, false, true);
        const std::vector<std::string> notes = Lang_GetList("title.notes");
        for (size_t i = 0; i < notes.size(); ++i)
            text(c, 320, yyyy - 105 + 15 * double(i), notes[i], kWhite, 1, true, false, true);
    } else if (set == 3) {
        text(c, 320, yyyy - 150, Lang_GetString("title.credits.title"), kWhite, 2, true, false, true);
        const std::vector<std::string> roles = Lang_GetList("title.credits.role");
        const std::vector<std::string> closing = Lang_GetList("title.credits.closing");
        for (size_t i = 0; i < roles.size(); ++i)
            text(c, 320, yyyy - 105 + 15 * double(i), roles[i], kWhite, 1, true, false, true);
        for (size_t i = 0; i < closing.size(); ++i)
            text(c, 320, yyyy + 15 * double(i), closing[i], kWhite, 1, true, false, true);
    }
    c.pop_target();

    const int l = int(std::lround(320 - xx)), t = int(std::lround(yyy - yy));
    const int w = int(std::lround(320 + xx)) - l + 1, h = int(std::lround(yyy + yy)) - t + 1;
    if (w > 0 && h > 0) c.draw_image_part(surf, l, t, w, h, l, t);
    bm = -1;
}

void logo::on_draw_gui() {
    if (!notice_) return;
    bw::gfx::Canvas& c = bw::rt().canvas();
    c.set_colour(kWhite);
    c.draw_rectangle(kNoticeLeft, kNoticeTop, kNoticeRight, kNoticeBottom);
    c.set_colour(0);
    c.draw_rectangle(kNoticeLeft + kNoticeFrame, kNoticeTop + kNoticeFrame, kNoticeRight - kNoticeFrame,
                     kNoticeBottom - kNoticeFrame);
    c.set_colour(kWhite);
    text(c, 320, kNoticeTop + 7, Lang_GetString("notice.flashing"), kWhite, 2, true);
    text(c, 320, kNoticeTop + 27, Lang_GetString("notice.calm"), kWhite, 2, true);
    text(c, 320, kNoticeTop + 47, Lang_GetString("notice.dismiss"), kGray, 2, true);
}
