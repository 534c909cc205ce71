/*
 * Queues dialog pages and shows them one by one in a framed box. Dialog_Start creates a single
 * ui_dialog, whose step makes a typer for the next page whenever the last typer is gone, and
 * destroys the dialog once the queue is empty. From creation to cleanup the player's
 * _moveable_dialog field is 0. Dialog_Init has to run first, since Dialog_Add refuses pages
 * without a queue.
 */
#include "presentation/dialog.h"

#include <deque>
#include <memory>

#include "gfx/canvas.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"
#include "runtime/scripts.h"

// Types known here by name (registered in other files or layers above), checked at start-up.
namespace {
const bw::TypeName kBattleType("battle");
const bw::TypeName kCharPlayerType("char_player");
}  // namespace

// The queue outlives rooms; entries keep their kind so a non-text page can show as empty.
std::unique_ptr<std::deque<bw::value>> _dialog_queue;

BW_REGISTER(ui_dialog, bw::Instance) { f.add("_top", &ui_dialog::_top).add("_inst", &ui_dialog::_inst); }

int Dialog_Init() {
    _dialog_queue = std::make_unique<std::deque<bw::value>>();
    return 1;
}

int Dialog_Uninit() {
    _dialog_queue.reset();
    return 1;
}

int Dialog_Add(const bw::value& page) {
    if (!_dialog_queue) return 0;
    _dialog_queue->push_back(page);
    return 1;
}

std::string Dialog_Get() {
    if (!_dialog_queue || _dialog_queue->empty()) return "";
    // Copied before the pop destroys the entry. A page that is not text is used up as well and
    // yields "".
    bw::value v = _dialog_queue->front();
    _dialog_queue->pop_front();
    return v.is_string() ? v.str() : "";
}

int Dialog_IsEmpty() { return !_dialog_queue || _dialog_queue->empty() ? 1 : 0; }

int Dialog_Clear() {
    if (_dialog_queue) _dialog_queue->clear();
    return 1;
}

namespace {
bw::Instance* player() {
    // A negative id means the type is not registered, so there is no player to look up.
    int t = kCharPlayerType.id();
    return t >= 0 ? bw::rt().nth(t, 0) : nullptr;
}
}  // namespace

int Dialog_Start() {
    // Refused while another dialog or a battle exists; the queued pages stay for a later start.
    if (bw::instance_number<ui_dialog>() > 0) return 0;
    if (int b = kBattleType.id(); b >= 0 && bw::instance_number(b) > 0) return 0;
    bw::instance_create<ui_dialog>(0, 0, -100);
    return 1;
}

void ui_dialog::on_create() {
    depth = -100;
    _top = 0;
    if (bw::Instance* p = player()) {
        double h = 0;
        if (const bw::gfx::Sprite* s = bw::Assets::get().sprite(p->sprite_index)) h = s->height;
        // The box moves to the top when the player stands low in the view: with a sprite 40 high,
        // y 171 gives the top and 170 the bottom.
        _top = p->y - bw::rt().view.y > 130 + h ? 1 : 0;
        p->set_field("_moveable_dialog", 0);
    }
}

void ui_dialog::on_step() {
    // The page is over when its typer no longer exists, so the queue is left alone until then.
    if (bw::rt().find(int(_inst))) return;
    _inst = bw::kNoone;
    if (Dialog_IsEmpty()) {
        bw::instance_destroy(this);
        return;
    }
    // The typer starts 20 below the top edge of the box drawn at 10 or 320, so the two pairs of
    // numbers must change together.
    text_typer* t = bw::instance_create<text_typer>(60, _top != 0 ? 30 : 340, depth);
    t->text = "{scale 2}{voice 0}{speed 2}{space_y 2}{shadow true}{gui true}{depth -200}" + Dialog_Get() +
              "{pause}{end}";
    _inst = t->id;
}

void ui_dialog::on_draw_gui() {
    bw::gfx::Canvas& cv = bw::rt().canvas();
    const double y = _top != 0 ? 10 : 320;
    cv.set_alpha(1);
    cv.set_colour(0xFFFFFF);
    cv.draw_rectangle(32, y, 32 + 578 - 1, y + 152 - 1);
    cv.set_colour(0x000000);
    // The black area is inset by 6 on each side (578 - 12 = 566, 152 - 12 = 140), which leaves the
    // white one showing as a frame.
    cv.draw_rectangle(38, y + 6, 38 + 566 - 1, y + 6 + 140 - 1);
    cv.set_colour(0xFFFFFF);
}

void ui_dialog::on_cleanup() {
    // Undoes the 0 set in on_create; without it the field would keep that value after the dialog.
    if (bw::Instance* p = player()) p->set_field("_moveable_dialog", 1);
}

BW_SCRIPT(Dialog_Init);
BW_SCRIPT(Dialog_Uninit);
BW_SCRIPT(Dialog_Add);
BW_SCRIPT(Dialog_Get);
BW_SCRIPT(Dialog_IsEmpty);
BW_SCRIPT(Dialog_Clear);
BW_SCRIPT(Dialog_Start);
