// The practice list and the result panel as a player sees them, in both languages: every text
// inside its area, none touching the panel's frame or running past the list's rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "boss/practice.h"
#include "boss/practice_menu.h"
#include "core/replay.h"
#include "presentation/lang.h"
#include "runtime/api.h"
#include "support/support.h"

namespace {

class PracticeScreenTest : public bwtest::GameTest {
protected:
    PracticeScreenTest() : GameTest("practice_screen") {}
    void open_practice() {
        bw::rt().room_goto(bw::rt().room_find("room_practice"));
        frames(2);
    }
    static bool lit(int x, int y) { return (bw::rt().game_image().at(x, y) & 0xFFFFFFu) != 0; }
    // The first lit pixel of the rectangle, as "x,y", or "" when it is all black.
    static std::string first_lit(int x1, int y1, int x2, int y2) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (lit(x, y)) return std::to_string(x) + "," + std::to_string(y);
        return "";
    }
};

TEST_F(PracticeScreenTest, ListTextsStayBetweenItsRulesAndItsColumnsApart) {
    // A kept fight replay, so the list shows its Watch last fight row.
    std::filesystem::create_directories(dir() / kReplayFolder);
    std::ofstream(dir() / kReplayFolder / "2026-01-01_00-00-00_fight_left.bwreplay") << "kept\n";
    for (const std::string& lang : bwtest::shipped_languages()) {
        ASSERT_TRUE(bwtest::load_language(lang)) << lang;
        open_practice();
        auto* m = bw::instance_first<practice_menu>();
        ASSERT_NE(m, nullptr);
        // The longest rows: the last entry of each column, the difficulty and the fight row.
        for (double choice : {5.0, 10.0, double(kPracticeRowDifficulty), double(kPracticeRowFight)}) {
            m->choice = choice;
            m->difficulty = 0;
            frame();
            SCOPED_TRACE(lang + ", row " + std::to_string(int(choice)));
            EXPECT_EQ(first_lit(0, 0, 55, 479), "");
            EXPECT_EQ(first_lit(585, 0, 639, 479), "");
            // Between the columns, beside the entries: nothing from the left column reaches the right.
            EXPECT_EQ(first_lit(300, 96, 340, 318), "");
            EXPECT_NE(first_lit(96, 96, 299, 318), "") << "the left column is drawn";
            EXPECT_NE(first_lit(380, 414, 576, 446), "") << "the fight row is drawn";
        }
    }
}

TEST_F(PracticeScreenTest, ResultPanelTextsStayInsideItsFrame) {
    // Past anything a single attack gives: four digits everywhere.
    const PracticeResult heavy{false, 9999, 9999, 9999};
    Practice_NoteResult(10, 2, heavy);
    struct Case {
        const char* what;
        int entry;
        bool watching;
        const char* recorded;
        bool ran_out = false;
    };
    const Case cases[] = {
        {"practice run", 10, false, "broken"},
        {"practice run watched", 10, true, "broken"},
        {"whole fight watched", -1, true, "left"},
        {"recording ran out", 10, true, "survived", true},
        {"practice run survived", 10, false, "survived"},
        {"whole fight cleared", -1, true, "cleared"},
    };
    for (const std::string& lang : bwtest::shipped_languages()) {
        ASSERT_TRUE(bwtest::load_language(lang)) << lang;
        for (const Case& c : cases) {
            Practice_SetActive(true);
            practice_run* r = Practice_Run();
            ASSERT_NE(r, nullptr);
            *r = practice_run{};
            r->entry = c.entry;
            r->difficulty = 2;
            r->watching = c.watching ? 1 : 0;
            r->show_result = 1;
            r->has_replay = true;
            r->replay.result = c.recorded;
            r->result = heavy;
            r->result.survived = std::string(c.recorded) != "broken";
            r->ran_out = c.ran_out ? 1 : 0;
            open_practice();
            SCOPED_TRACE(std::string(c.what) + ", " + lang);
            // The frame: white at its edge; outside it nothing (no frozen screen here), inside it a
            // black band that no text touches.
            EXPECT_TRUE(lit(115, 200) && lit(524, 200) && lit(300, 59) && lit(300, 424));
            EXPECT_EQ(first_lit(0, 0, 639, 58), "");
            EXPECT_EQ(first_lit(0, 426, 639, 479), "");
            EXPECT_EQ(first_lit(0, 0, 114, 479), "");
            EXPECT_EQ(first_lit(526, 0, 639, 479), "");
            EXPECT_EQ(first_lit(120, 64, 127, 420), "") << "left band";
            EXPECT_EQ(first_lit(513, 64, 520, 420), "") << "right band";
            EXPECT_EQ(first_lit(120, 64, 520, 67), "") << "top band";
            EXPECT_EQ(first_lit(120, 415, 520, 420), "") << "bottom band";
            Practice_SetActive(false);
        }
    }
}

}  // namespace

// A confirm still held from the fight does not retry at once: the panel takes input only once it
// has been seen for half a second.
TEST_F(PracticeScreenTest, ResultPanelWaitsBeforeItTakesInput) {
    Practice_SetActive(true);
    practice_run* r = Practice_Run();
    ASSERT_NE(r, nullptr);
    *r = practice_run{};
    r->entry = 3;
    r->show_result = 1;
    open_practice();
    practice_menu* m = bw::instance_first<practice_menu>();
    ASSERT_NE(m, nullptr);
    m->option = 1;  // "another": back to the list
    press(bw::vk::enter);
    EXPECT_EQ(m->screen, 1) << "the panel answered before it was seen";
    frames(PRACTICE_RESULT_DELAY);
    press(bw::vk::enter);
    EXPECT_EQ(m->screen, 0);
    Practice_SetActive(false);
}
