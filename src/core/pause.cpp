/*
 * Runs the pause as a modal panel that the runtime holds in its pause slot. Opening resets the
 * panel and takes the slot; from then on each modal frame keeps the game's last picture, handles
 * input, draws the panel over that picture and has the border compose the window again. Closing
 * puts the picture back and frees the slot. The free functions at the end all work on one shared
 * panel, and the key test tells the caller when to open it.
 */
#include "core/pause.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/game_settings.h"
#include "core/input_map.h"
#include "core/screenshot.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "presentation/lang.h"
#include "presentation/screen_services.h"
#include "presentation/typer_fonts.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/input_script.h"
#include "runtime/named.h"
#include "runtime/runtime.h"
#include "runtime/scripts.h"

namespace {

const bw::SpriteName kSoul("spr_battle_soul_red");

// Colours are 0xBBGGRR, so red and green in the low two bytes make yellow.
constexpr uint32_t kWhite = 0xFFFFFF, kYellow = 0x00FFFF, kGrey = 0x808080;
constexpr int kEscapeQuitFrames = 60;  // as long as the controller's hold to quit

// Row numbers are also indexes into the label arrays in draw, so both must keep the same order.
constexpr int kResume = 0, kSettings = 1, kQuit = 2, kRows = 3;
// The settings page: what may change in the middle of a fight.
constexpr int kSetMusic = 0, kSetSound = 1, kSetFullscreen = 2, kSetBack = 3, kSetRows = 4;

std::string tr(const char* key) { return Lang_GetString(key, key); }

bw::gfx::Font* panel_font() { return bw::Assets::get().font(TyperFonts_Group(1).slot[1].font); }

bool room_is(const char* name) {
    const bw::RoomDef* d = bw::rt().room_def(bw::rt().room());
    return d && d->name == name;
}

// Holds the page, the selected row and the kept picture. Whether it is open is not stored here but
// read from the runtime's pause slot.
class PausePanel final : public bw::Modal {
public:
    // Asking again while open succeeds without resetting the page or the row. It refuses before
    // the first frame, under another modal and in the two rooms named here.
    bool open() {
        bw::Runtime& r = bw::rt();
        if (r.pause() == this) return true;
        if (!r.running() || r.modal() || r.frame() < 1 || room_is("room_init") || room_is("room_settings"))
            return false;
        // The frame running now (if any) is drawn in full: it is the one that stays behind the panel.
        r.want_picture();
        frozen_.valid = false;
        page_ = 0;
        choice_ = kResume;
        escape_held_ = 0;
        opened_ = false;
        r.set_pause(this);
        return true;
    }

    // Does nothing unless this panel holds the pause slot, so it may be called at any time. The
    // picture must be restored before recompose, or the window would be composed with the panel
    // still in it.
    void close() {
        bw::Runtime& r = bw::rt();
        if (r.pause() != this) return;
        // The picture is the game's own again, and so is the window frame the border composes.
        if (frozen_.valid) r.game_image().px = frozen_.image.px;
        recompose();
        r.set_pause(nullptr);
        frozen_.valid = false;
    }

    void modal_frame() override {
        bw::Runtime& r = bw::rt();
        bw::gfx::Image& screen = r.game_image();
        frozen_.hold(screen);
        // The keys that opened the panel are not its answer.
        if (opened_) step();
        opened_ = true;
        // Step may have closed the panel; drawing now would paint it over the picture just
        // restored.
        if (r.pause() != this) return;
        draw(r.canvas());
        recompose();
    }

private:
    static bool pressed(int input) { return Input_IsPressed(input); }

    static bool pad_pressed(int button) {
        for (const auto& p : bw::rt().input().pad)
            if (p.button[size_t(button)].pressed) return true;
        return false;
    }

    // Handles one thing per frame, in order of priority: Escape, the resume keys, moving the
    // selection, then the page's own input. A confirm in the same frame as a move is therefore
    // ignored.
    void step() {
        // Holding Escape quits here as it does in the game; a tap resumes.
        if (bw::keyboard_check(bw::vk::escape)) {
            // Equality makes the quit fire once, on the 60th frame of the hold, and not again
            // while Escape stays down.
            if (++escape_held_ == kEscapeQuitFrames) {
                close();
                bw::rt().game_end();
            }
            return;
        }
        // Must be worked out before the counter is cleared, as the count tells a tap from a hold:
        // released after 10 frames it resumes, after 60 it does not.
        const bool escape_tap = bw::keyboard_check_released(bw::vk::escape) && escape_held_ < kEscapeQuitFrames;
        escape_held_ = 0;
        if (escape_tap || bw::keyboard_check_pressed('P') || pad_pressed(bw::kPadStart)) {
            close();
            return;
        }
        if (bw::keyboard_check_pressed(bw::vk::f12)) Screenshot_Request();  // the panel as it stands
        const int rows = page_ == 0 ? kRows : kSetRows;
        // Wraps at both ends; adding rows first keeps the value from going negative, so up from
        // row 0 of 3 gives (0 + 2) % 3 = 2.
        if (pressed(INPUT_DOWN)) choice_ = (choice_ + 1) % rows;
        else if (pressed(INPUT_UP)) choice_ = (choice_ + rows - 1) % rows;
        else if (page_ == 0) step_main();
        else step_settings();
    }

    void step_main() {
        if (pressed(INPUT_CANCEL)) {
            close();
        } else if (pressed(INPUT_CONFIRM)) {
            // Close comes before the restart so that the picture is restored and the pause slot is
            // free by then.
            if (choice_ == kResume) close();
            else if (choice_ == kSettings) { page_ = 1; choice_ = kSetMusic; }
            else if (choice_ == kQuit) {
                // Back to the title: the game starts over, as its ending does; nothing is counted.
                close();
                bw::rt().game_restart();
            }
        }
    }

    // Changes apply at once and are then saved. Each path that changes nothing returns early, so
    // the settings are written only after a real change.
    void step_settings() {
        const int dir = pressed(INPUT_RIGHT) ? 1 : pressed(INPUT_LEFT) ? -1 : 0;
        if (pressed(INPUT_CANCEL) || (pressed(INPUT_CONFIRM) && choice_ == kSetBack)) {
            page_ = 0;
            choice_ = kSettings;
            return;
        }
        GameSettings& s = Settings();
        const bool confirm = pressed(INPUT_CONFIRM);
        switch (choice_) {
        case kSetMusic:
        case kSetSound: {
            if (dir == 0) return;
            int& v = choice_ == kSetMusic ? s.music : s.sound;
            // A volume of 95 raised by 10 stops at 100; one more step right leaves it at 100 and
            // returns without saving.
            const int nv = std::clamp(v + 10 * dir, 0, 100);
            if (nv == v) return;
            v = nv;
            Settings_ApplyAudio();
            break;
        }
        case kSetFullscreen:
            // Left, right and confirm all toggle, as there are only two states.
            if (dir == 0 && !confirm) return;
            s.fullscreen = !s.fullscreen;
            Settings_ApplyWindow();
            break;
        default: return;
        }
        Settings_Save();
    }

    std::string value(int row) const {
        const GameSettings& s = Settings();
        switch (row) {
        case kSetMusic: return std::to_string(s.music) + "%";
        case kSetSound: return std::to_string(s.sound) + "%";
        case kSetFullscreen: return tr(s.fullscreen ? "settings.on" : "settings.off");
        default: return "";
        }
    }

    // Draws at double size and sets the alignment back to left, so that a centred or right-aligned
    // call doesn't shift later text.
    static void text(bw::gfx::Canvas& c, bw::gfx::Font& f, double x, double y, const std::string& s, uint32_t colour,
                     bw::gfx::HAlign h = bw::gfx::HAlign::left) {
        c.set_halign(h);
        c.set_valign(bw::gfx::VAlign::top);
        c.draw_text_ext(f, x, y, s, 2, 2, 0, colour, colour, colour, colour, 1);
        c.set_halign(bw::gfx::HAlign::left);
    }

public:
    // Written by each draw and kept after closing; all zeros until the panel is first drawn.
    PauseBox box_;

private:
    void draw(bw::gfx::Canvas& c) {
        // Drops any render targets still on the stack, so that the panel lands on the base canvas
        // and not in a leftover surface.
        while (c.pop_target()) {}
        c.reset_state();
        c.set_identity();
        // The game dims behind the panel; it stands still, it has not ended.
        c.set_colour(0);
        c.set_alpha(0.5);
        c.draw_rectangle(0, 0, bw::Runtime::kWidth - 1, bw::Runtime::kHeight - 1);
        c.set_alpha(1);
        bw::gfx::Font* f = panel_font();
        const bool main = page_ == 0;
        const int rows = main ? kRows : kSetRows;
        constexpr double kPitch = 40;
        // The height follows the row count: 88 + 40 * 3 = 208 for the main page and 248 for the
        // settings page.
        const double w = main ? 300 : 420, h = 88 + kPitch * rows;
        const double x1 = (bw::Runtime::kWidth - w) / 2, y1 = std::round((bw::Runtime::kHeight - h) / 2);
        // The white rectangle is 5 pixels larger on each side than the black one drawn over it,
        // which leaves the frame visible.
        box_ = {x1 - 5, y1 - 5, x1 + w + 5, y1 + h + 5};
        c.set_colour(kWhite);
        c.draw_rectangle(x1 - 5, y1 - 5, x1 + w + 5, y1 + h + 5);
        c.set_colour(0);
        c.draw_rectangle(x1, y1, x1 + w, y1 + h);
        c.set_colour(kWhite);
        // Without a font the empty panel still shows, and input keeps working.
        if (!f) return;
        text(c, *f, 320, y1 + 16, tr(main ? "pause.title" : "settings.title"), kWhite, bw::gfx::HAlign::centre);
        static constexpr std::array<const char*, kRows> kMainKeys{"pause.resume", "pause.settings", "pause.quit"};
        static constexpr std::array<const char*, kSetRows> kSetKeys{"settings.music", "settings.sound",
                                                                    "settings.fullscreen", "settings.back"};
        const double lx = x1 + 56;
        for (int i = 0; i < rows; ++i) {
            const double y = y1 + 68 + kPitch * i;
            const uint32_t col = i == choice_ ? kYellow : kWhite;
            text(c, *f, lx, y, tr(main ? kMainKeys[size_t(i)] : kSetKeys[size_t(i)]), col);
            if (!main) text(c, *f, x1 + w - 24, y, value(i), col, bw::gfx::HAlign::right);
            if (i == choice_)
                if (const bw::gfx::Sprite* s = kSoul.sprite()) c.draw_sprite(*s, 0, lx - 22, y + 16);
        }
        c.reset_state();
    }

    // The border composes the window's frame in its draw; no draw runs while paused, so the
    // panel asks it for one.
    static void recompose() {
        // With no border instance there is nothing to compose. Otherwise the canvas is reset
        // first, because the border's draw runs here outside its usual place.
        if (border* b = bw::instance_first<border>()) {
            bw::gfx::Canvas& c = bw::rt().canvas();
            while (c.pop_target()) {}
            c.reset_state();
            c.set_identity();
            b->on_draw_gui();
        }
    }

    bw::gfx::FrozenPicture frozen_;
    bool opened_ = false;
    int page_ = 0;
    int choice_ = kResume;
    int escape_held_ = 0;
};

// Built on first use and shared by all the functions below.
PausePanel& panel() {
    static PausePanel p;
    return p;
}

}  // namespace

bool Game_RequestPause() { return panel().open(); }
bool Game_IsPaused() { return bw::rt().pause() != nullptr; }
PauseBox Pause_PanelBox() { return panel().box_; }
void Game_Resume() { panel().close(); }

// Escape is tested first and doesn't depend on key ownership. The caller passes the hold count
// from before this frame: with a limit of 60, letting go after 59 asks for a pause and after 60
// does not.
bool Pause_KeyAsked(int escape_held_before, int escape_quit_frames) {
    const bw::InputState& in = bw::rt().input();
    if (in.key[bw::vk::escape].released && !in.key[bw::vk::escape].down && escape_held_before < escape_quit_frames)
        return true;
    // A key or button an input answers to is the player's for that input, not the pause's.
    const GameSettings& s = Settings();
    if (in.key['P'].pressed && Settings_KeyOwner(s, -1, 'P') < 0) return true;
    // A negative owner means no input uses the button; the press may then come from any pad.
    if (Settings_PadOwner(s, -1, bw::kPadStart) < 0)
        for (const auto& p : in.pad)
            if (p.button[bw::kPadStart].pressed) return true;
    return false;
}

BW_SCRIPT_FN(Game_RequestPause, [](std::span<const bw::value>) -> bw::value { return Game_RequestPause() ? 1.0 : 0.0; });
BW_SCRIPT_FN(Game_IsPaused, [](std::span<const bw::value>) -> bw::value { return Game_IsPaused() ? 1.0 : 0.0; });
