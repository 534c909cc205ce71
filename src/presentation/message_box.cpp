#include "presentation/message_box.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "presentation/console.h"
#include "presentation/lang.h"
#include "presentation/pixel_font.h"
#include "presentation/ui_input.h"
#include "runtime/named.h"
#include "runtime/object.h"
#include "runtime/runtime.h"
#include "runtime/scripts.h"

namespace {

// The touch overlay, a layer up; known by name and checked at start-up.
const bw::TypeName kMobilekeyType("Mobilekey");

constexpr uint32_t kWhite = 0xFFFFFF, kGrey = 0xA0A0A0;
constexpr int kPad = 20, kFrame = 3, kLineGap = 4, kMinWidth = 300;
// The confirm key's hint, in the player's language and keys.
std::string hint() { return ui_input::hints(Lang_GetString("msg.hint.ok", "[<confirm>] OK")); }

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

class MessageBox final : public bw::Modal {
public:
    void show(const std::string& text) {
        const std::vector<std::string> lines = split_lines(text);
        for (const std::string& l : lines) Console_OutputLine(l);
        if (bw::rt().modal() != this) {  // whatever a run before a restart left is gone with it
            queue_.clear();
            frozen_.valid = opened_ = false;
        }
        queue_.push_back(lines);
        bw::rt().set_modal(this);
    }
    bool shown() const { return bw::rt().modal() == this && !queue_.empty(); }

    void modal_frame() override {
        bw::Runtime& r = bw::rt();
        bw::gfx::Image& screen = r.game_image();
        // The first frame of a box keeps the game's last picture; each frame draws the box over it.
        frozen_.hold(screen);
        // The touch overlay turns fingers into key presses in its step; it keeps stepping under the
        // box, so its confirm button closes the box as the keys do.
        if (const int t = kMobilekeyType.id(); t != bw::kNone) r.each(t, [](bw::Instance* i) { i->on_step(); });
        // A confirm that opens the box in its frame must not also close it.
        if (opened_ && ui_input::pressed(INPUT_CONFIRM)) {
            queue_.pop_front();
            opened_ = false;
            if (queue_.empty()) {
                r.set_modal(nullptr);
                frozen_.valid = false;
                return;
            }
        }
        opened_ = true;
        draw(r.canvas(), queue_.front());
    }

private:
    static void draw(bw::gfx::Canvas& c, const std::vector<std::string>& lines) {
        bw::gfx::Font* f = PixelFont("font_small", 16);
        while (c.pop_target()) {}
        c.reset_state();
        c.set_identity();
        const int lh = f->line_height() + kLineGap;
        const std::string ok = hint();
        int text_w = f->string_width(ok);
        for (const std::string& l : lines) text_w = std::max(text_w, f->string_width(l));
        const int w = std::min(std::max(text_w + 2 * kPad, kMinWidth), bw::Runtime::kWidth - 20);
        const int h = int(lines.size() + 1) * lh + 2 * kPad + lh / 2;
        const int x = (bw::Runtime::kWidth - w) / 2, y = (bw::Runtime::kHeight - h) / 2;
        // The game dims behind the box so it reads as the one thing to answer.
        c.set_colour(0);
        c.set_alpha(0.5);
        c.draw_rectangle(0, 0, bw::Runtime::kWidth - 1, bw::Runtime::kHeight - 1);
        c.set_alpha(1);
        c.set_colour(kWhite);
        c.draw_rectangle(x, y, x + w - 1, y + h - 1);
        c.set_colour(0);
        c.draw_rectangle(x + kFrame, y + kFrame, x + w - 1 - kFrame, y + h - 1 - kFrame);
        c.set_halign(bw::gfx::HAlign::left);
        c.set_valign(bw::gfx::VAlign::top);
        int ty = y + kPad;
        for (const std::string& l : lines) {
            c.draw_text_ext(*f, x + kPad, ty, l, 1, 1, 0, kWhite, kWhite, kWhite, kWhite, 1);
            ty += lh;
        }
        c.set_halign(bw::gfx::HAlign::right);
        c.draw_text_ext(*f, x + w - kPad, y + h - kPad - f->line_height(), ok, 1, 1, 0, kGrey, kGrey, kGrey,
                        kGrey, 1);
        c.reset_state();
        c.set_halign(bw::gfx::HAlign::left);
    }

    std::deque<std::vector<std::string>> queue_;
    bw::gfx::FrozenPicture frozen_;
    bool opened_ = false;
};

MessageBox& box() {
    static MessageBox b;
    return b;
}

}  // namespace

void MessageBox_Show(const std::string& text) { box().show(text); }
void MessageBox_ShowKey(const std::string& key, const std::string& value) {
    std::string text = Lang_GetString(key, key);
    if (const size_t at = text.find("<value>"); at != std::string::npos) text.replace(at, 7, value);
    for (char& ch : text)
        if (ch == '&') ch = '\n';
    box().show(text);
}
int MessageBox_IsShown() { return box().shown() ? 1 : 0; }

BW_SCRIPT_FN(MessageBox_Show, [](std::span<const bw::value> a) -> bw::value {
    MessageBox_Show(a.empty() ? std::string() : a[0].is_string() ? a[0].str() : a[0].to_string());
    return 0.0;
});
BW_SCRIPT(MessageBox_IsShown);
