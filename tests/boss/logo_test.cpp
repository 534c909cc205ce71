// The title screen: save files, the panel's clicks, the single start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <utility>
#include <vector>

#include "boss/logo.h"
#include "core/fight_globals.h"
#include "core/game_settings.h"
#include "gfx/image.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"
#include "runtime/files.h"

namespace {

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Title : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("bw_logo_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        bw::set_work_dir(dir.string());
    }
    void TearDown() override {
        bw::rt().shutdown();
        bw::set_work_dir(".");
        std::filesystem::remove_all(dir);
    }
    void put(const char* name, const char* text) { std::ofstream(dir / name) << text; }
    void boot() {
        bw::reset_runtime();
        bw::rt().start();
        frame();
        frame();
        lg = bw::instance_first<logo>();
        ASSERT_NE(lg, nullptr);
    }
    void frame(std::vector<bw::InputEvent> ev = {}) { bw::rt().run_frame(ev); }
    void key(int k) { frame({{bw::InputKind::KeyDown, k}}); frame({{bw::InputKind::KeyUp, k}}); }
    void click(double x, double y) {
        frame({{bw::InputKind::MouseMove, 0, 0, x, y}, {bw::InputKind::MouseDown, 0}});
        frame({{bw::InputKind::MouseUp, 0}});
    }
    std::filesystem::path dir;
    logo* lg = nullptr;
};

TEST_F(Title, ReadsSavesAsWrittenClampsToRangesAndKeepsGarbageAside) {
    put("dravik.sav", "3\n5\n");
    put("draviknd.sav", "7\n");
    put("dravikqte.sav", "not a number");
    put("dravikndtg.sav", "1 0 1");
    boot();
    EXPECT_EQ(die, 3);
    EXPECT_EQ(f2, 5);
    EXPECT_EQ(nd, 2);  // "Hell" shows, and UP cannot climb past it
    EXPECT_EQ(QTEindex, 0);
    EXPECT_EQ(nd2, 1);
    EXPECT_EQ(slurp(dir / "dravikqte.sav"), "not a number");  // untouched until changed
    EXPECT_EQ(slurp(dir / "dravikqte.sav.damaged"), "not a number");
    key('O');
    for (int i = 0; i < 150; ++i) frame();
    click(500, 95);
    EXPECT_EQ(nd, 2);
}

TEST_F(Title, PanelClicksRewriteTheirFiles) {
    boot();
    click(500, 95);
    EXPECT_FALSE(std::filesystem::exists(dir / "draviknd.sav"));  // panel closed
    key('O');
    frame();
    struct Case { double x, y; const char* file; const char* text; };
    const Case cases[] = {
        {500, 95, "draviknd.sav", "1\n"},   {500, 85, "draviknd.sav", "2\n"},   {530, 105, "draviknd.sav", "2\n"},
        {500, 110, "draviknd.sav", "1\n"},  {480, 125, "draviknd.sav", "0\n"},  {500, 120, "draviknd.sav", "0\n"},
        {450, 170, "dravikqte.sav", "1\n"}, {330, 183, "dravikqte.sav", "0\n"}, {300, 220, "dravik.sav", "0\n0\n"},
    };
    for (const Case& c : cases) {
        click(c.x, c.y);
        EXPECT_EQ(slurp(dir / c.file), c.text) << c.x << "," << c.y;
    }
    click(250, 260);
    EXPECT_EQ(lg->set, 2);
    key('O');
    EXPECT_EQ(lg->set, 1);
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find("tmp"), std::string::npos) << e.path();
}

TEST_F(Title, ConfirmStartsOnceAndLeavesSixtyFramesLater) {
    boot();
    const int title = bw::rt().room();
    key('Z');
    for (int i = 0; i < 20; ++i) key(bw::vk::enter);  // 40 frames of repeated presses
    for (int i = 0; i < 18; ++i) frame();
    EXPECT_EQ(bw::rt().room(), title);
    frame();
    EXPECT_EQ(bw::rt().room(), bw::rt().room_find("room_menu"));
    // The pan ends with the title: the menu's camera stays where the room start put it.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(bw::instance_first<camera>()->x, 0);
}

}  // namespace

namespace {
// Runs of rows (top, height) in which some pixel of x in [l, r] is not black.
std::vector<std::pair<int, int>> ink_bands(int l, int r, int t, int b) {
    const bw::gfx::Image& img = bw::rt().game_image();
    std::vector<std::pair<int, int>> out;
    for (int y = t; y <= b; ++y) {
        bool ink = false;
        for (int x = l; x <= r && !ink; ++x) ink = (img.at(x, y) & 0xFFFFFFu) != 0;
        if (ink && (out.empty() || out.back().first + out.back().second != y)) out.push_back({y, 0});
        if (ink) out.back().second += 1;
    }
    return out;
}
}  // namespace

// The notes and credits pages are laid out for a small face: a title at scale 2 over body lines at
// scale 1, 15 pixels apart. Each line must stand apart from the next, and the title be the larger.
TEST_F(Title, NotesAndCreditsLinesStandApartUnderALargerTitle) {
    boot();
    for (int page : {2, 3}) {
        lg->set = page;
        lg->xx = 230;
        lg->yy = 120;
        lg->yyy = 180;
        lg->yyyy = 220;
        frame();
        const auto bands = ink_bands(100, 540, 62, 298);
        ASSERT_EQ(bands.size(), page == 2 ? 13u : 10u) << "page " << page;  // title and every line apart
        for (size_t i = 1; i < bands.size(); ++i) {
            EXPECT_LE(bands[i].second, 13) << "page " << page << " line " << i;
            EXPECT_GT(bands[0].second, bands[i].second + 6) << "page " << page << " line " << i;
        }
    }
}

// The cleared mark is small print beside the difficulty, well under the size of the labels.
TEST_F(Title, ClearedMarkIsSmallPrint) {
    put("dravikndtg.sav", "1 0 0");
    boot();
    lg->set = 1;
    lg->xx = 230;
    lg->yy = 120;
    lg->yyy = 180;
    frame();
    const auto label = ink_bands(330, 390, 90, 118);  // "难度:"
    const auto mark = ink_bands(400, 470, 119, 145);  // "已通过!!!"
    ASSERT_EQ(label.size(), 1u);
    ASSERT_EQ(mark.size(), 1u);
    EXPECT_LE(mark[0].second * 4, label[0].second * 3);
}

// The notice about flashing lights: who sees it, and every kind of press puts it away for good
// (remembered in the settings file) while still doing what it does on the title.
TEST_F(Title, FlashNoticeShowsAtAFirstStartAndAnyPressPutsItAway) {
    struct Rule {
        int seen;
        bool player_driven, shown;
    } rules[] = {{-1, false, false}, {-1, true, true}, {0, false, true}, {1, true, false}};
    for (const Rule& r : rules) {
        Settings().flash_notice_seen = r.seen;
        Settings_SetPlayerDriven(r.player_driven);
        boot();
        EXPECT_EQ(lg->notice_shown(), r.shown) << "seen " << r.seen << ", player " << r.player_driven;
        bw::rt().shutdown();
    }
    const std::vector<std::pair<std::string, std::vector<bw::InputEvent>>> presses = {
        {"confirm", {{bw::InputKind::KeyDown, 'Z'}}},
        {"a mouse button", {{bw::InputKind::MouseDown, 0}}},
        {"a finger", {{bw::InputKind::TouchDown, 0, 0, 100, 100}}},
        {"a pad's button", {{bw::InputKind::PadConnected, 0, 0}, {bw::InputKind::PadDown, 1, 0}}},
    };
    for (const auto& [what, events] : presses) {
        std::filesystem::remove(dir / SETTINGS_FILE);
        Settings() = GameSettings{};
        Settings_SetPlayerDriven(true);
        boot();
        for (int k = 0; k < 10; ++k) frame();
        ASSERT_TRUE(lg->notice_shown()) << what;
        frame(events);
        EXPECT_FALSE(lg->notice_shown()) << what;
        EXPECT_NE(slurp(dir / SETTINGS_FILE).find("flash_notice_seen = 1\n"), std::string::npos) << what;
        EXPECT_EQ(lg->start, what == "confirm" ? 1 : 0) << what << ": the press did not reach the title";
        bw::rt().shutdown();
        Settings_Load();
        boot();
        EXPECT_FALSE(lg->notice_shown()) << what << ": shown again";
        bw::rt().shutdown();
    }
    Settings() = GameSettings{};
    Settings_SetPlayerDriven(false);
}
