// The battle controller: how a battle opens, the order of hooks through one turn, the turn
// clock, the turn-info table, board text lines and the victory check.
#include "support/battle_probe.h"

#include "battle/battle_board.h"
#include "battle/battle_soul.h"
#include "presentation/dialog.h"
#include "presentation/typer.h"

namespace {

using battle_probe::hook_log;
using battle_probe::turn_setup;

class BattleControllerTest : public battle_probe::ProbeBattleTest {
protected:
    BattleControllerTest() : ProbeBattleTest("battle") {}
    // Gives the typer on one board text line, or null once it is gone. The line number is not
    // checked and a battle must already be running.
    text_typer* line(int l) {
        battle* b = Battle_Instance();
        return static_cast<text_typer*>(bw::rt().find(b->_dialog[size_t(l)]));
    }
    // Copies the log from the first match to its end, so a test can ignore the hooks of opening
    // the battle. If the entry is absent the result is empty, and the comparison fails plainly.
    std::vector<std::string> log_from(const std::string& first) {
        auto& log = hook_log();
        auto it = std::find(log.begin(), log.end(), first);
        return {it, log.end()};
    }
};

TEST_F(BattleControllerTest, OpensWithTheButtonMenuAndTheEncounterText) {
    enter_battle();
    battle* b = Battle_Instance();
    EXPECT_EQ(b->_state, BATTLE_STATE_MENU);
    // The following state is already set while the menu is open; confirming a command moves on to
    // it.
    EXPECT_EQ(b->_state_next, BATTLE_STATE_DIALOG);
    EXPECT_EQ(b->_menu, 0);
    EXPECT_EQ(b->_encounter, battle_probe::kProbeEncounter);
    ASSERT_NE(line(0), nullptr);
    EXPECT_NE(line(0)->text.find("* A probe drifts near."), std::string::npos);
    ASSERT_NE(Battle_Board(), nullptr);
    ASSERT_NE(bw::as<battle_soul_red>(Battle_Soul()), nullptr);
    // Slot 1 holds the enemy; it heard its init, the start and the menu start, in that order.
    EXPECT_NE(bw::rt().find(b->_enemy[1]), nullptr);
    const std::vector<std::string> want{"enemy 0", "enemy 1", "enemy 2"};
    EXPECT_EQ(hook_log(), want);
}

TEST_F(BattleControllerTest, OneTurnRunsItsHooksInOrderAndHandsTheBoardBack) {
    // Must be set before the battle is entered: entering in the preparation state runs it at once,
    // and its values are checked below with no frame in between.
    turn_setup() = [] {
        Battle_SetTurnInfo(BATTLE_TURN_INFO_TIME, 3);
        Battle_SetTurnInfo(BATTLE_TURN_INFO_PREPARATION_BOARD_LEFT, 65);
        Battle_SetTurnInfo(BATTLE_TURN_INFO_PREPARATION_BOARD_RIGHT, 65);
        Battle_SetTurnInfo(BATTLE_TURN_INFO_SOUL_X, 10);
    };
    enter_battle(BATTLE_STATE_TURN_PREPARATION);
    battle* b = Battle_Instance();
    battle_board* board = Battle_Board();
    EXPECT_EQ(b->_state, BATTLE_STATE_TURN_PREPARATION);
    EXPECT_EQ(b->_turn_time, 3);
    // The soul offset counts from the board's centre: 320 + 10.
    EXPECT_DOUBLE_EQ(Battle_Soul()->x, 330);
    EXPECT_TRUE(Battle_IsBoardTransforming());

    // 218 px at 10 px a frame: 22 frames of tween, then the preparation ends by itself.
    const int prep = run_until_state(BATTLE_STATE_TURN);
    EXPECT_GE(prep, 20);
    EXPECT_LE(prep, 24);
    EXPECT_DOUBLE_EQ(board->left, 65);
    // The entry frame counts too: 3, 2, 1 are counted, the frame after ends the turn.
    EXPECT_EQ(run_until_state(BATTLE_STATE_BOARD_RESET), 3);
    EXPECT_EQ(b->_turn_number, 1);
    EXPECT_EQ(bw::instance_number<battle_turn>(), 0);  // the base hook 3 removed the turn
    EXPECT_GT(run_until_state(BATTLE_STATE_MENU), 0);
    // The turn had narrowed the left side to 65; the reset has to give back the default 283 before
    // the menu opens.
    EXPECT_DOUBLE_EQ(board->left, 283);

    // For each step the enemy hears its hook before the turn does. Entries 12 and 13 belong to the
    // board reset and have no turn partner, and enemy 2 is the next menu starting.
    const std::vector<std::string> want{"enemy 8",  "turn 0", "enemy 9",  "turn 1",  "enemy 10", "turn 2",
                                        "enemy 11", "turn 3", "enemy 12", "enemy 13", "enemy 2"};
    EXPECT_EQ(log_from("enemy 8"), want);
}

TEST_F(BattleControllerTest, TurnClockDefaultsAndExplicitEnd) {
    enter_battle(BATTLE_STATE_TURN_PREPARATION);  // no TIME: the turn ends on its first frame
    while (Battle_GetState() == BATTLE_STATE_TURN_PREPARATION) frame();
    EXPECT_EQ(Battle_GetState(), BATTLE_STATE_BOARD_RESET);
    // The turn starts and ends within one frame, and the list stops at 12 because the board reset
    // has begun but not finished; enemy 13 would come later.
    const std::vector<std::string> same_frame{"enemy 10", "turn 2", "enemy 11", "turn 3", "enemy 12"};
    EXPECT_EQ(log_from("enemy 10"), same_frame);

    ASSERT_GE(run_until_state(BATTLE_STATE_MENU), 0);
    // A negative time switches the clock off: 30 frames pass below without ending the turn, so an
    // explicit end is needed.
    turn_setup() = [] { Battle_SetTurnInfo(BATTLE_TURN_INFO_TIME, -1); };
    Battle_SetState(BATTLE_STATE_TURN_PREPARATION);
    ASSERT_GE(run_until_state(BATTLE_STATE_TURN), 0);
    frames(30);
    EXPECT_EQ(Battle_GetState(), BATTLE_STATE_TURN);
    EXPECT_EQ(Battle_EndTurn(), 1);
    EXPECT_EQ(Battle_GetState(), BATTLE_STATE_BOARD_RESET);
    // The turn that ended on its first frame was counted as well, hence 2.
    EXPECT_EQ(Battle_GetTurnNumber(), 2);
}

TEST_F(BattleControllerTest, EndProceduresRefuseOutsideTheirState) {
    enter_battle();
    EXPECT_EQ(Battle_EndDialog(), 0);
    EXPECT_EQ(Battle_EndTurnPreparation(), 0);
    EXPECT_EQ(Battle_EndTurn(), 0);
    EXPECT_EQ(Battle_GetState(), BATTLE_STATE_MENU);
    // A refused end must not count a turn either, as the turn number feeds later decisions such as
    // the flee roll.
    EXPECT_EQ(Battle_GetTurnNumber(), 0);
}

TEST_F(BattleControllerTest, TurnInfoKeepsValuesAcrossTurnsAndAnswersDefaults) {
    enter_battle();
    EXPECT_EQ(Battle_GetTurnInfo(BATTLE_TURN_INFO_TIME), 0);
    // The second argument is returned just while nothing is stored under the key; without it the
    // answer is 0. Key 99 below shows that the table takes keys outside the named ones.
    EXPECT_EQ(Battle_GetTurnInfo(BATTLE_TURN_INFO_END_BOARD_UP, 65), 65);
    EXPECT_EQ(Battle_GetTurnInfo(99, -3), -3);
    Battle_SetTurnInfo(99, 4);
    EXPECT_EQ(Battle_GetTurnInfo(99, -3), 4);

    turn_setup() = [] {
        // Sets the time on the first turn alone, so a 5 on the second one can only come from the
        // kept table.
        if (Battle_GetTurnNumber() == 0) Battle_SetTurnInfo(BATTLE_TURN_INFO_TIME, 5);
    };
    Battle_SetState(BATTLE_STATE_TURN_PREPARATION);
    ASSERT_GE(run_until_state(BATTLE_STATE_MENU), 0);
    Battle_SetState(BATTLE_STATE_TURN_PREPARATION);  // second turn sets nothing: TIME is still 5
    EXPECT_EQ(Battle_GetTurnTime(), 5);
}

TEST_F(BattleControllerTest, DialogShowsQueuedPagesOneByOne) {
    enter_battle();
    Dialog_Add("page one");
    Dialog_Add("page two");
    // Turned off before the dialog state starts; otherwise the battle would move on as soon as the
    // queue ran dry, and the wait further down could not be checked.
    Battle_SetDialogAutoEnd(false);
    Battle_SetDialog();  // the menu text goes
    Battle_SetState(BATTLE_STATE_DIALOG);
    frame();
    ASSERT_NE(line(0), nullptr);
    EXPECT_NE(line(0)->text.find("page one{pause}{end}"), std::string::npos);
    // Destroying the typer plays the part of a player finishing the page. The line is then free,
    // and the next frame puts the second page there.
    bw::instance_destroy(line(0));
    frame();
    ASSERT_NE(line(0), nullptr);
    EXPECT_NE(line(0)->text.find("page two"), std::string::npos);
    bw::instance_destroy(line(0));
    frames(3);
    EXPECT_EQ(Battle_GetState(), BATTLE_STATE_DIALOG);  // auto end is off
    Battle_SetDialogAutoEnd(true);
    frame();
    EXPECT_EQ(Battle_GetState(), BATTLE_STATE_TURN_PREPARATION);
}

TEST_F(BattleControllerTest, BoardTextLinesSitInsideTheBoard) {
    enter_battle();
    struct Case { bool choice; int line; double x; } cases[] = {{false, 0, 60}, {true, 0, 100}, {true, 1, 356}};
    for (const Case& c : cases) {
        const int id = Battle_SetDialog("x", c.choice, c.line);
        auto* t = static_cast<text_typer*>(bw::rt().find(id));
        ASSERT_NE(t, nullptr);
        EXPECT_DOUBLE_EQ(t->x, c.x);
        EXPECT_DOUBLE_EQ(t->y, 270);
        EXPECT_EQ(t->text.rfind("{scale 2}{voice 1}{speed 2}{shadow true}{gui false}{depth -700}", 0), 0u);
        // Compares two truths, so it checks both ways: choices appear at once, and plain text must
        // not carry the instant tag.
        EXPECT_EQ(t->text.find("{instant true}") != std::string::npos, c.choice);
    }
    // The id is taken before the call, since the field is about to change. Empty text removes the
    // old typer and makes no new one.
    const int old = Battle_Instance()->_dialog[1];
    EXPECT_EQ(Battle_SetDialog("", false, 1), bw::kNoone);
    EXPECT_EQ(bw::rt().find(old), nullptr);
}

TEST_F(BattleControllerTest, LosingTheLastEnemyEndsTheBattleInTheSameFrame) {
    enter_battle();
    // Slot 1 holds the sole enemy. It is destroyed directly, not through the battle's own removal
    // call, so the controller has to notice the loss by itself.
    bw::instance_destroy(bw::rt().find(Battle_Instance()->_enemy[1]));
    frame();
    EXPECT_EQ(Battle_GetState(), BATTLE_STATE_RESULT);
}

TEST_F(BattleControllerTest, TurnValidity) {
    enter_battle();
    // One argument takes either a type or a live instance, so both forms are tried: the base type,
    // a derived type and this instance pass, while a soul fails in either form.
    bw::Instance* t = bw::instance_create<battle_probe::probe_turn>(0, 0);
    EXPECT_EQ(Battle_IsTurnValid(bw::type_id<battle_turn>()), 1);
    EXPECT_EQ(Battle_IsTurnValid(bw::type_id<battle_probe::probe_turn>()), 1);
    EXPECT_EQ(Battle_IsTurnValid(t->id), 1);
    EXPECT_EQ(Battle_IsTurnValid(bw::type_id<battle_soul_red>()), 0);
    EXPECT_EQ(Battle_IsTurnValid(Battle_Soul()->id), 0);
    EXPECT_EQ(Battle_IsTurnValid(-1), 0);
}

}  // namespace
