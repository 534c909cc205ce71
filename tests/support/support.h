#pragma once
// Shared test fixtures: a console that records lines, a private work folder, and a game run
// from its start-up room.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/replay.h"
#include "gfx/font.h"
#include "presentation/glyph.h"
#include "presentation/lang.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/console_window.h"
#include "runtime/files.h"
#include "runtime/runtime.h"

namespace bwtest {

// The string table of one shipped language folder, loaded alone (the tests run beside the
// copied locale folder).
inline bool load_language(const std::string& folder) {
    if (!_kern_lang_string) Lang_Init();
    Lang_LoadList();
    Lang_ClearString();
    Lang_LoadFont(bw::value(folder));
    return Lang_LoadString(bw::value(folder)) == 1;
}

// The language folders the game ships, in the order locale/list.txt gives.
// The game reads files inside its own folders only; a test that reads the source tree through the
// game's readers makes the source folder the game folder while it does.
struct SourceTreeReads {
    std::string was = bw::game_dir();
    SourceTreeReads() { bw::set_game_dir(BW_SOURCE_DIR); }
    ~SourceTreeReads() { bw::set_game_dir(was); }
    SourceTreeReads(const SourceTreeReads&) = delete;
    SourceTreeReads& operator=(const SourceTreeReads&) = delete;
};

inline std::vector<std::string> shipped_languages() {
    const SourceTreeReads reads;
    const std::filesystem::path locale = std::filesystem::path(BW_SOURCE_DIR) / "locale";
    std::vector<std::string> out;
    std::istringstream list(bw_lang::read_text((locale / "list.txt").string()));
    for (std::string name; std::getline(list, name);) {
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (!name.empty() && std::filesystem::is_directory(locale / name)) out.push_back(name);
    }
    return out;
}

// The inside of a frame: a glyph's ink (its shadow included) must stay within it.
struct Box {
    double left, top, right, bottom;
};

// One entry per row of `t`'s glyphs whose ink leaves `box`: the row's text and by how many pixels.
inline std::vector<std::string> rows_outside(const text_typer& t, const Box& box) {
    std::map<long, std::pair<std::string, double>> rows;  // glyph y -> text, worst excess
    for (int id : t._list_inst) {
        auto* g = bw::as<text_single>(bw::rt().find(id));
        bw::gfx::Font* f = g ? bw::Assets::get().font(int(g->font)) : nullptr;
        if (!f) continue;
        size_t i = 0;
        const bw::gfx::Glyph& gl = f->glyph(bw::gfx::utf8_next(g->text, i));
        const double sx = g->shadow ? g->shadow_x * g->scale_x : 0, sy = g->shadow ? g->shadow_y * g->scale_y : 0;
        const double l = g->x + gl.left * g->scale_x, r = g->x + (gl.left + gl.img.w) * g->scale_x + sx;
        const double top = g->y + gl.top * g->scale_y, b = g->y + (gl.top + gl.img.h) * g->scale_y + sy;
        // Wide glyphs sit a little lower than narrow ones on the same line.
        auto it = rows.lower_bound(std::lround(g->y) - 6);
        auto& row = it != rows.end() && it->first <= std::lround(g->y) + 6 ? it->second : rows[std::lround(g->y)];
        row.first += g->text;
        if (gl.img.w == 0) continue;
        row.second = std::max({row.second, box.left - l, r - box.right, box.top - top, b - box.bottom});
    }
    std::vector<std::string> out;
    for (const auto& [y, row] : rows)
        if (row.second > 0)
            out.push_back("\"" + row.first + "\" leaves the box by " + std::to_string(int(std::ceil(row.second))) + " px");
    return out;
}

class LineSink : public bw::ConsoleWindow {
public:
    std::vector<std::string> lines;
    std::vector<std::string> typed;  // lines waiting as console input
    int clears = 0;
    int input_count() override { return int(typed.size()); }
    std::string get_input() override { return typed.empty() ? "" : typed.front(); }
    void pop_input() override { if (!typed.empty()) typed.erase(typed.begin()); }
    void output(const std::string&) override {}
    void output_line(const std::string& l) override { lines.push_back(l); }
    void clear() override { ++clears; }
    bool is_visible() override { return true; }
    void set_visible(bool) override {}
};

// A fresh folder used as the game's work dir for the life of the object.
class TempWorkDir {
public:
    explicit TempWorkDir(const std::string& tag)
        : dir(std::filesystem::temp_directory_path() / ("bw_" + tag + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        bw::set_work_dir(dir.string());
    }
    ~TempWorkDir() {
        // A run that ended in the test may still be writing its replay here.
        Replay_FinishSaves(false);
        bw::set_work_dir(".");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;
    std::filesystem::path dir;
};

// The real game from its first frame: the controller has brought every service up and is
// leaving for the title when SetUp returns.
class GameTest : public ::testing::Test {
protected:
    // Reset here, not in SetUp, so that a fixture can load its art before calling GameTest::SetUp.
    explicit GameTest(const std::string& tag = "game") : work_(tag) { bw::reset_runtime(); }
    void SetUp() override {
        bw::rt().start();
        frame();
    }
    void TearDown() override { bw::reset_runtime(); }
    void frame(std::vector<bw::InputEvent> ev = {}) { bw::rt().run_frame(ev); }
    void frames(int n) { for (int i = 0; i < n; ++i) frame(); }
    void press(int key) {
        frame({{bw::InputKind::KeyDown, key}});
        frame({{bw::InputKind::KeyUp, key}});
    }
    const std::filesystem::path& dir() const { return work_.dir; }

private:
    TempWorkDir work_;
};

// The game as above, with a console attached from before the first frame whose lines `sink` keeps.
class ConsoleGameTest : public GameTest {
protected:
    explicit ConsoleGameTest(const std::string& tag) : GameTest(tag) {}
    void SetUp() override {
        bw::attach_console_window(&sink);
        GameTest::SetUp();
    }
    void TearDown() override {
        GameTest::TearDown();
        bw::attach_console_window(nullptr);
    }
    LineSink sink;
};

}  // namespace bwtest
