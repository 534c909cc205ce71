// Hints name the keys the player has: the keys bound now, or the gamepad's buttons once a
// button was the last thing pressed, on every screen that tells the player what to press.
#include <gtest/gtest.h>

#include <string>

#include "battle/gameover.h"
#include "boss/logo.h"
#include "core/game_settings.h"
#include "core/input_map.h"
#include "gfx/font.h"
#include "overworld/start_menu.h"
#include "presentation/lang.h"
#include "presentation/message_box.h"
#include "presentation/pixel_font.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "support/support.h"

namespace {

class KeyHints : public bwtest::GameTest {
protected:
    KeyHints() : GameTest("key_hints") {}
    void TearDown() override {
        Settings() = Settings_Defaults();  // the next test finds the default keys again
        Settings_ApplyBindings(true);
        GameTest::TearDown();
    }
    void pad_press(int button) {
        frame({{bw::InputKind::PadDown, button, 0}});
        frame({{bw::InputKind::PadUp, button, 0}});
    }
    void bind_confirm(std::vector<int> keys) {
        Settings().keys[INPUT_CONFIRM] = std::move(keys);
        Settings_ApplyBindings(true);
    }
    static std::string typed_with(const std::string& part) {
        std::string found;
        bw::with_each<text_typer>([&](text_typer* t) {
            if (t->text.find(part) != std::string::npos) found = t->text;
        });
        return found;
    }
};

TEST_F(KeyHints, EveryHintNamesTheBoundKeysOfTheDeviceInHand) {
    ASSERT_TRUE(bwtest::load_language("english"));
    // The defaults read as they always did: letters first.
    EXPECT_EQ(Input_FillHints("[<confirm>] [<cancel>] [<menu>] [<confirm.1>]"), "[Z or ENTER] [X or SHIFT] [C or CTRL] [Z]");
    EXPECT_EQ(Input_FillHints(Lang_GetString("title.hint.confirm")), "[Press Z to continue]");
    EXPECT_EQ(ui_input::hints(Lang_GetString("msg.hint.ok")), "[Z or ENTER] OK");

    // Confirm moved to K (and a backslash, which typer markup would otherwise swallow).
    bind_confirm({'K', 220});
    EXPECT_EQ(Input_FillHints(Lang_GetString("title.hint.confirm")), "[Press K to continue]");
    EXPECT_EQ(ui_input::hints(Lang_GetString("msg.hint.ok")), "[K or \\] OK");
    bw::rt().room_goto(bw::rt().room_find("room_menu"));
    frames(2);
    const std::string instruction = typed_with("- Confirm");
    EXPECT_NE(instruction.find("[K or \\\\] - Confirm"), std::string::npos) << instruction;
    EXPECT_NE(instruction.find("[X or SHIFT] - Cancel"), std::string::npos) << instruction;

    // A gamepad button renames them all, the start menu's at once.
    pad_press(2);  // X: bound to nothing, so the menu stays where it is
    EXPECT_TRUE(Input_HintsForPad());
    EXPECT_EQ(Input_FillHints(Lang_GetString("title.hint.confirm")), "[Press A to continue]");
    EXPECT_EQ(ui_input::hints(Lang_GetString("msg.hint.ok")), "[A] OK");
    frame();
    EXPECT_NE(typed_with("- Confirm").find("[A] - Confirm&[B] - Cancel&[Y] - Menu"), std::string::npos)
        << typed_with("- Confirm");
    // And a key brings the keyboard's names back.
    press('K');
    EXPECT_FALSE(Input_HintsForPad());
    EXPECT_EQ(Input_FillHints("[<confirm.1>]"), "[K]");
}

// The game-over screen says how to go on, quietly and only after the closing text has begun.
TEST_F(KeyHints, TheGameOverScreenHintsTheRestartKeyAfterAWhile) {
    bw::rt().room_goto(bw::rt().room_find("room_gameover"));
    frame();
    gameover* g = bw::instance_first<gameover>();
    ASSERT_NE(g, nullptr);
    frames(40 + 80 + 100 + kGameoverHintDelay - 5);
    EXPECT_EQ(g->hint, 0) << "not while the soul breaks and the text begins";
    frames(70);
    EXPECT_EQ(g->hint, 1);
}

// The boxes size themselves to their lines; each line and the hint must fit the screen's width.
TEST_F(KeyHints, MessageBoxAndGameOverHintsFit) {
    bw::gfx::Font* f = PixelFont("font_small", 16);
    for (const std::string& lang : bwtest::shipped_languages()) {
        ASSERT_TRUE(bwtest::load_language(lang));
        for (const char* key : {"msg.hint.ok", "msg.save.failed", "msg.replay.unplayable", "msg.replay.left", "msg.counters.failed",
                                "battle.gameover.hint"}) {
            std::string text = ui_input::hints(Lang_GetString(key));
            for (size_t from = 0;;) {
                const size_t amp = text.find('&', from);
                const std::string line = text.substr(from, amp == std::string::npos ? std::string::npos : amp - from);
                EXPECT_LE(f->string_width(line), 560) << lang << ", " << key << ": \"" << line << "\"";
                if (amp == std::string::npos) break;
                from = amp + 1;
            }
        }
    }
}

}  // namespace
