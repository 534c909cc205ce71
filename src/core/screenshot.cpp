/*
 * Takes a screenshot in two steps: a request sets a flag and asks the runtime for a picture, and a
 * later call writes the PNG files and reports the outcome. Several requests before that call give
 * one shot.
 */
#include "core/screenshot.h"

#include <ctime>
#include <filesystem>

#include "gfx/image.h"
#include "presentation/closed_captions.h"
#include "presentation/console.h"
#include "presentation/lang.h"
#include "runtime/files.h"
#include "runtime/runtime.h"

namespace {
bool pending = false;
}

void Screenshot_Request() {
    pending = true;
    bw::rt().want_picture();
}

std::string Screenshot_TakePending() {
    if (!pending) return "";
    // Cleared before any work, so a shot that fails is not tried again every frame.
    pending = false;
    bw::Runtime& r = bw::rt();
    namespace fs = std::filesystem;
    const fs::path dir = bw::resolve_write("screenshots");
    std::error_code ec;
    // An error here is not checked: without the folder the save below fails and reports it.
    fs::create_directories(dir, ec);
    // "shot" stands in when the local time cannot be had.
    char stamp[32] = "shot";
    const std::time_t now = std::time(nullptr);
    if (std::tm tm{}; localtime_r(&now, &tm)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // Several in one second get a number each.
    std::string name = std::string("bramblewick-") + stamp;
    for (int n = 2; fs::exists(dir / (name + ".png"), ec); ++n) name = std::string("bramblewick-") + stamp + "-" + std::to_string(n);
    std::string err;
    const fs::path game = dir / (name + ".png");
    bool ok = bw::gfx::save_png(game.string(), r.game_image(), &err);
    const bw::gfx::Image& window = r.present_image();
    // With no separate window picture both calls return the same object, so comparing addresses
    // avoids a duplicate file.
    if (ok && &window != &r.game_image()) ok = bw::gfx::save_png((dir / (name + "-window.png")).string(), window, &err);
    const std::string shown = "screenshots/" + name + ".png";
    if (!ok) {
        Console_OutputLine("Screenshot: cannot write " + shown + ": " + err);
        CC_Add(Lang_GetString("caption.screenshot.failed", "caption.screenshot.failed"));
        return "";
    }
    Console_OutputLine("Screenshot: " + shown);
    CC_Add(Lang_GetString("caption.screenshot", "caption.screenshot") + " " + name + ".png");
    return game.string();
}
