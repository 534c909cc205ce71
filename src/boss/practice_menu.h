#pragma once
// The practice room: the list of attacks with the difficulty, and the result panel of the last
// practice run over the battle screen as it ended. Drawn in the start menu's look: its double-
// size pixel font, yellow for the selected row, white otherwise, the soul as the cursor.
#include <string>
#include <vector>

#include "runtime/object.h"

inline constexpr int kPracticeRowDifficulty = 11, kPracticeRowBack = 12, kPracticeRowFight = 13;
// Options of the result panel, top to bottom; Watch only when the run left a replay.
inline constexpr int kResultRetry = 0, kResultAnother = 1, kResultBack = 2, kResultWatch = 3;

// Frames the result panel shows before it takes input.
inline constexpr int PRACTICE_RESULT_DELAY = 30;

class practice_menu : public bw::Instance {
public:
    double screen = 0;      // 0 the list, 1 the result panel
    double choice = 0;      // list row: 0..10 entries, 11 difficulty, 12 back, 13 watch the last fight
    double difficulty = 0;  // 0..2
    double option = 0;      // result panel option
    double result_age = 0;  // frames the result panel has been up: it takes input from half a second on

    void on_create() override;
    void on_step() override;
    void on_draw() override {}
    void on_draw_gui() override;

private:
    void step_list();
    void step_result();
    void draw_list();
    void draw_result();
    std::vector<int> options() const;  // the result panel's options, top to bottom
    std::string fight_ = "";           // the newest fight replay, "" when none is kept
};

