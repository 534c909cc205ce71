// The debug console's command language: tokens, chaining, commands, macros and the silent mark.
#include <gtest/gtest.h>

#include "support/support.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/flag.h"
#include "presentation/console_cmd.h"
#include "runtime/api.h"
#include "runtime/console_window.h"
#include "runtime/files.h"
#include "runtime/scripts.h"

namespace {

// Feeds lines to the console's command language and compares both what gets printed and what value
// comes back. Most tests go through run(), which clears the sink, executes one line and returns
// the output; the parser tests call Console_ParseCmd directly and also check
// _kern_console_cmd_split, where the parser leaves the text after a semicolon. Macros defined by
// one line stay for later lines of the same test, so the order of calls and table rows matters.
// The probe script counts its calls here, and the fixture zeroes the count before each test.
int g_probe_calls = 0;
// Counts its calls and answers its argument count, so tests see whether and how it ran.
BW_SCRIPT_FN(ConsoleTest_Probe, [](std::span<const bw::value> a) -> bw::value {
    ++g_probe_calls;
    return double(a.size());
});


using Lines = std::vector<std::string>;
using Tokens = std::vector<bw::value>;

class ConsoleCmdTest : public bwtest::GameTest {
protected:
    ConsoleCmdTest() : GameTest("console") {}
    void SetUp() override {
        GameTest::SetUp();  // the controller brings the console up, then leaves for the title
        bw::attach_console_window(&sink);
        g_probe_calls = 0;
    }
    void TearDown() override {
        // The sink is a member of the fixture, so it is detached before it is destroyed; otherwise
        // the console would keep a dangling pointer.
        bw::attach_console_window(nullptr);
        GameTest::TearDown();
    }
    // Runs a line and hands back what it printed.
    Lines run(const std::string& line, bw::value* result = nullptr) {
        // Cleared first, so the returned lines belong to this call alone and not to an earlier
        // line of the test.
        sink.lines.clear();
        bw::value r = Console_ExecuteCmd(line);
        if (result) *result = r;
        return sink.lines;
    }
    std::string room_name() { return bw::rt().room_def(bw::rt().room())->name; }
    bwtest::LineSink sink;
};

}  // namespace

TEST_F(ConsoleCmdTest, TokenizerTurnsWordsIntoNumbersMacrosAndStrings) {
    // These macros give the table's bare words their values: x becomes the number 7 and w the
    // string "txt". The name c\d shows that outside strings a backslash is part of the word.
    ASSERT_EQ(Console_DefineMacro("x", 7), 1);
    ASSERT_EQ(Console_DefineMacro("w", "txt"), 1);
    ASSERT_EQ(Console_DefineMacro("c\\d", 3), 1);
    struct Case { const char* line; Tokens tokens; };
    const Case cases[] = {
        {"echo 12 -3.5 x w", {"echo", 12, -3.5, 7, "txt"}},
        {"12 3", {"12", 3}},                                        // the first token stays text
        {"x 1", {"x", 1}},
        {"  echo   1  ", {"echo", 1}},
        {"echo 1-2 1.2.3 - . -.5", {"echo", 1, 1.2, 0, 0, -0.5}},   // longest numeric prefix
        {"echo \"a b\" \"\" 2", {"echo", "a b", 2}},                // empty strings drop out
        {"echo \"1\"", {"echo", "1"}},                              // quoted digits stay text
        {R"(echo "a\nb\rc\"d\\e\q")", {"echo", "a\nb\rc\"d\\eq"}},
        {R"(echo @"a\nb\")", {"echo", "a\\nb\\"}},                  // raw: no escapes
        {"echo junk\"s\"", {"echo", "s"}},                          // marks in front are dropped
        {"echo \"ab\"1", {"echo", "ab", 1}},
        {"echo \"open", {"echo", "open"}},                          // the end of line closes it
        {R"(echo c\d)", {"echo", 3}},                               // a plain character outside strings
        {"\"echo\" 1", {"echo", 1}},
        {"", {}},
        {"  \"\" ", {}},
    };
    for (const Case& c : cases) {
        // The list starts with an old entry to show that the parser empties it even when the line
        // yields no tokens.
        Tokens t{"stale"};
        // The answer is 1 when at least one token came out, so blank lines and lines of empty
        // strings give 0.
        EXPECT_EQ(Console_ParseCmd(c.line, t), c.tokens.empty() ? 0 : 1) << c.line;
        EXPECT_EQ(t, c.tokens) << c.line;
        EXPECT_EQ(_kern_console_cmd_split, "") << c.line;
    }
}

TEST_F(ConsoleCmdTest, SemicolonOutsideStringsSplitsTheLine) {
    Tokens t;
    // The first semicolon is inside quotes and stays in the token "a;b". The second one ends the
    // command, and everything after it is kept unparsed, including the later semicolon and the
    // quotes.
    ASSERT_EQ(Console_ParseCmd("echo \"a;b\" 1;echo 2; echo \"3\"", t), 1);
    EXPECT_EQ(t, (Tokens{"echo", "a;b", 1}));
    EXPECT_EQ(_kern_console_cmd_split, "echo 2; echo \"3\"");
    // An empty command also answers 0 but keeps the rest of the line, so a caller can't take 0
    // alone as the end of the chain.
    ASSERT_EQ(Console_ParseCmd(";echo 2", t), 0);
    EXPECT_EQ(_kern_console_cmd_split, "echo 2");
}

TEST_F(ConsoleCmdTest, UndefinedMacroFailsTheWholeLine) {
    Tokens t;
    sink.lines.clear();
    EXPECT_EQ(Console_ParseCmd("echo 1 nope;echo 2", t), 0);
    EXPECT_TRUE(t.empty());
    // The rest is emptied along with the tokens, which leaves nothing of the chain to go on with;
    // compare the empty command, whose rest survives.
    EXPECT_EQ(_kern_console_cmd_split, "");
    EXPECT_EQ(sink.lines, (Lines{"Undefined macro \"nope\"!"}));

    bw::value r;
    EXPECT_EQ(run("echo nope;echo 2", &r), (Lines{"Undefined macro \"nope\"!"}));
    EXPECT_EQ(r, bw::value(0));
    // A failure later in the chain stops only from there on.
    EXPECT_EQ(run("echo 1;echo nope;echo 3", &r), (Lines{"1", "Undefined macro \"nope\"!"}));
    // The value is that of the first command, so the later failure shows only in the printed
    // lines.
    EXPECT_EQ(r, bw::value(1));
}

TEST_F(ConsoleCmdTest, ChainsRunInOrderAndReturnTheFirstResult) {
    bw::value r;
    EXPECT_EQ(run("echo 1;echo 2", &r), (Lines{"1", "2"}));
    EXPECT_EQ(r, bw::value(1));
    // An unknown command is not a parse failure: it reports, counts as 0, and the chain carries on
    // to echo 2.
    EXPECT_EQ(run("bogus;echo 2;", &r), (Lines{"Unknown command or script \"bogus\"!", "2"}));
    EXPECT_EQ(r, bw::value(0));
    EXPECT_EQ(run("ConsoleTest_Probe 1 2;echo 3", &r), (Lines{"Return value: 2", "3"}));
    EXPECT_EQ(r, bw::value(2));
    EXPECT_EQ(run(";;", &r), Lines{});
}

TEST_F(ConsoleCmdTest, CommandStringRunsFirstAndPassesItsResult) {
    // The inner line prints 5 and results in 1, the success value of echo, so y is defined as 1
    // and not as 5.
    EXPECT_EQ(run(R"(define "y" $"echo 5")"), (Lines{"5", "\"y\" -> 1"}));
    // The escaped quotes are undone before the inner line runs. The first 255 is the inner
    // script's report, the second is the outer echo of the value passed on.
    EXPECT_EQ(run(R"(echo $"GetColorFromString \"red\"")"), (Lines{"Return value: 255", "255"}));
    // No macro w is defined in this test, so the lookup gives 0. The inner chain still prints 9
    // but passes on its first result, and the outer echo prints that 0 and ignores the extra 1.
    EXPECT_EQ(run(R"(echo $"Console_GetMacro \"w\";echo 9" 1)"), (Lines{"Return value: 0", "9", "0"}));
    // A semicolon inside the command string belongs to it, and the outer chain goes on afterwards.
    EXPECT_EQ(run(R"(echo $"echo 1;echo 2";echo 3)"), (Lines{"1", "2", "1", "3"}));
    // Both marks: the content runs with its backslash kept.
    ASSERT_EQ(Console_DefineMacro("c\\d", 3), 1);
    // With the raw mark the inner line still reads c\d and finds the macro 3. In the next line the
    // escape drops the backslash, the inner line looks for cd and fails, and the outer echo prints
    // the resulting 0.
    EXPECT_EQ(run(R"(echo @$"echo c\d")"), (Lines{"3", "1"}));
    EXPECT_EQ(run(R"(echo $"echo c\d")"), (Lines{"Undefined macro \"cd\"!", "0"}));
    // As the first token, its result names the command.
    ASSERT_EQ(Console_DefineMacro("v", "echo"), 1);
    // The silent mark hides the inner "Return value" line, so only the outer command prints: the
    // macro's text "echo" becomes the command name and 4 its argument.
    EXPECT_EQ(run(R"($"!Console_GetMacro \"v\"" 4)"), (Lines{"4"}));
}

TEST_F(ConsoleCmdTest, CommandsPrintTheirLines) {
    struct Case { const char* line; Lines out; bw::value result; };
    // The rows share one macro table and build on each other: "a" is set to 5, replaced by "s t",
    // echoed, then removed, so removing it again is an error. Moving a row changes what the later
    // ones should expect.
    const Case cases[] = {
        {"echo 3.25", {"3.25"}, 1},
        {"echo -0", {"0"}, 1},
        {R"(echo "hi" 2)", {"hi"}, 1},
        {"echo", {"Echo value must be a real or a string!"}, 0},
        {R"(define "a" 5)", {"\"a\" -> 5"}, 1},
        {R"(macro_define "a" "s t")", {"\"a\" -> \"s t\""}, 1},  // replaces
        {"echo a", {"s t"}, 1},
        {"define 5 1", {"Macro name must be a string!"}, 0},
        {"define", {"Macro name must be a string!"}, 0},
        {R"(define "1-2" 1)", {"Macro name is invalid!"}, 0},
        {R"(define "b")", {"Macro value must be a real or a string!"}, 0},
        {R"(undefine "a")", {"\"a\" -> UNDEFINED"}, 1},
        {R"(macro_undefine "a")", {"Macro \"a\" is not defined yet!"}, 0},
        {"undefine 3", {"Macro name must be a string!"}, 0},
        {R"(undefine "3.")", {"Macro name is invalid!"}, 0},
        {R"(define "k" 1;define "m" 2)", {"\"k\" -> 1", "\"m\" -> 2"}, 1},
        {"undefine_all", {"ALL -> UNDEFINED"}, 1},
        {"macro_undefine_all", {"ALL -> UNDEFINED"}, 1},
        {"echo k", {"Undefined macro \"k\"!"}, 0},
        {"nosuch 1", {"Unknown command or script \"nosuch\"!"}, 0},
        {"Echo 1", {"Unknown command or script \"Echo\"!"}, 0},
        // The silent mark hides results and errors alike, but the command still acts.
        {"!echo 1", {}, 1},
        {"!echo", {}, 0},
        {R"(!define "q" 4)", {}, 1},
        {"echo q", {"4"}, 1},
        {"!nosuch", {}, 0},
        {"!", {}, 0},
    };
    for (const Case& c : cases) {
        bw::value r;
        EXPECT_EQ(run(c.line, &r), c.out) << c.line;
        EXPECT_EQ(r, c.result) << c.line;
    }
    EXPECT_EQ(run("clear"), Lines{});
    EXPECT_EQ(sink.clears, 1);
}

TEST_F(ConsoleCmdTest, ScriptExecuteCallsByNameOrNumber) {
    // The number is read from the registry, so the row that calls by number follows whatever id
    // the script has.
    const int id = bw::ScriptRegistry::get().find("GetColorFromString")->id;
    ASSERT_EQ(Console_DefineMacro("txt", "abc"), 1);
    struct Case { std::string line; Lines out; bw::value result; };
    // Colours come back with red in the lowest byte and green in the next: red is 255, and yellow
    // is 255 + 255 * 256 = 65535. String results are printed in quotes, numbers without.
    const Case cases[] = {
        {R"(script_execute "GetColorFromString" "yellow")", {"Return value: 65535"}, 65535},
        {"script_execute " + std::to_string(id) + R"( "red")", {"Return value: 255"}, 255},
        {R"(script_execute "Console_GetMacro" "txt")", {"Return value: \"abc\""}, "abc"},
        {R"(GetColorFromString "red")", {"Return value: 255"}, 255},
        {"script_execute", {"Target script must be a real or a string!"}, 0},
        {R"(script_execute "NoSuchScript" 1)", {"Script with name \"NoSuchScript\" doesn't exists!"}, 0},
        {"script_execute 999999", {"Script 999999 doesn't exists!"}, 0},
        {"script_execute -1.5", {"Script -1.50 doesn't exists!"}, 0},
        {R"(!script_execute "ConsoleTest_Probe" 1)", {}, 1},
        {"!ConsoleTest_Probe 1 2 3", {}, 3},  // rewritten, still silent
    };
    for (const Case& c : cases) {
        bw::value r;
        EXPECT_EQ(run(c.line, &r), c.out) << c.line;
        EXPECT_EQ(r, c.result) << c.line;
    }
    // Only the last two rows call the probe, and both are silent, so the count is what proves they
    // ran.
    EXPECT_EQ(g_probe_calls, 2);

    std::string fifteen = "ConsoleTest_Probe", sixteen;
    // Arguments 0 to 14 make fifteen, the most a call accepts here; appending 15 makes the
    // sixteenth, and the call is refused with -1.
    for (int i = 0; i < 15; ++i) fifteen += " " + std::to_string(i);
    sixteen = fifteen + " 15";
    bw::value r;
    EXPECT_EQ(run(fifteen, &r), (Lines{"Return value: 15"}));
    EXPECT_EQ(run(sixteen, &r), (Lines{"Return value: -1"}));
    EXPECT_EQ(r, bw::value(-1));
    EXPECT_EQ(g_probe_calls, 3);  // the sixteen-argument call never reached it
}

TEST_F(ConsoleCmdTest, RoomCommandsUseTheRuntime) {
    ASSERT_EQ(room_name(), "room_logo");
    EXPECT_EQ(run("room_goto 2"), (Lines{"Room goto succeeded."}));
    // The room is checked only after a frame has run, since the command asks for the change and
    // the frame carries it out.
    bw::rt().run_frame({});
    EXPECT_EQ(room_name(), "room_menu");
    EXPECT_EQ(run(R"(room_goto "room_settings")"), (Lines{"Room goto succeeded."}));
    bw::rt().run_frame({});
    EXPECT_EQ(room_name(), "room_settings");

    const std::pair<const char*, const char*> errors[] = {
        {"room_goto", "Target room must be a real or a string!"},
        {"room_goto 99", "Room 99 doesn't exists!"},
        {"room_goto -1", "Room -1 doesn't exists!"},
        {R"(room_goto "nowhere")", "Room with name \"nowhere\" doesn't exists!"},
    };
    for (auto [line, err] : errors) {
        bw::value r;
        EXPECT_EQ(run(line, &r), (Lines{err})) << line;
        EXPECT_EQ(r, bw::value(0)) << line;
    }
    // A frame is run after the errors too, so that a room change wrongly left pending by one of
    // them would show up in the name below.
    bw::rt().run_frame({});
    EXPECT_EQ(room_name(), "room_settings");

    EXPECT_EQ(run("room_restart"), (Lines{"Room restart succeeded."}));
    bw::rt().run_frame({});
    EXPECT_EQ(room_name(), "room_settings");

    bw::value r;
    EXPECT_EQ(run("restart", &r), Lines{});
    EXPECT_EQ(r, bw::value(1));
    bw::rt().run_frame({});
    EXPECT_EQ(bw::rt().room(), 0);

    EXPECT_EQ(run("quit", &r), Lines{});
    EXPECT_EQ(r, bw::value(1));
    bw::rt().run_frame({});
    EXPECT_FALSE(bw::rt().running());
}

TEST_F(ConsoleCmdTest, MacroTableRules) {
    // The check looks at which characters occur, not at whether they form a proper number: "1-2"
    // and even the empty string pass, while the letter in "1e5" and the space in " 1" fail. Names
    // that pass can't be macros, as the tokenizer would read them as numbers.
    EXPECT_EQ(Console_IsRealString(""), 1);
    EXPECT_EQ(Console_IsRealString("1-2"), 1);
    EXPECT_EQ(Console_IsRealString("-.5"), 1);
    EXPECT_EQ(Console_IsRealString("1e5"), 0);
    EXPECT_EQ(Console_IsRealString(" 1"), 0);

    EXPECT_EQ(Console_DefineMacro("n", 1), 1);
    EXPECT_EQ(Console_DefineMacro("n", 2), 0);    // taken
    EXPECT_EQ(Console_DefineMacro("12", 1), 0);   // number-like
    EXPECT_EQ(Console_DefineMacro("", 1), 0);     // number-like too
    EXPECT_EQ(Console_DefineMacro(5, 1), 0);      // not a name
    // Still 1, because the refused second definition left the old value alone. The define command
    // differs here: it replaces a taken name.
    EXPECT_EQ(Console_GetMacro("n"), bw::value(1));
    // A missing macro reads as 0, just like one whose value is 0; Console_IsMacroDefined tells
    // them apart.
    EXPECT_EQ(Console_GetMacro("none"), bw::value(0));
    EXPECT_EQ(Console_IsMacroDefined("n"), 1);
    EXPECT_EQ(Console_IsMacroDefined(5), 0);
    EXPECT_EQ(Console_UndefineMacro("n"), 1);
    EXPECT_EQ(Console_UndefineMacro("n"), 0);

    EXPECT_EQ(Console_Custom(), 0);
    // The words true and false are plain macros with the values 1 and 0, so undefining all macros
    // below removes them as well.
    EXPECT_EQ(run("echo true;echo false"), (Lines{"1", "0"}));
    EXPECT_EQ(Console_IsMacroDefined("undefined"), 0);
    EXPECT_EQ(Console_UndefineAllMacro(), 1);
    EXPECT_EQ(Console_IsMacroDefined("true"), 0);

    // The procedures are scripts too, so lines can reach them.
    for (const char* s : {"Console_ExecuteCmd", "Console_ParseCmd", "Console_ProcessCmd", "Console_IsRealString",
                          "Console_DefineMacro", "Console_UndefineMacro", "Console_UndefineAllMacro",
                          "Console_GetMacro", "Console_IsMacroDefined", "Console_Custom"})
        EXPECT_NE(bw::ScriptRegistry::get().find(s), nullptr) << s;
    // The silent mark covers only its own command; the echo after the semicolon prints as usual.
    EXPECT_EQ(run(R"(!Console_DefineMacro "via" "script";echo via)"), (Lines{"script"}));
    // The inner echo prints 8 and results in 1, which the outer line then reports as the script's
    // return value.
    EXPECT_EQ(run(R"(Console_ProcessCmd "echo" 8)"), (Lines{"8", "Return value: 1"}));
}

TEST_F(ConsoleCmdTest, SelfReferringMacroDoesNotRunAway) {
    // The macro's value is a line that runs the macro again, so each call nests one deeper until
    // the limit stops it.
    ASSERT_EQ(Console_DefineMacro("m", "Console_ExecuteCmd m"), 1);
    const Lines out = run("Console_ExecuteCmd m");
    ASSERT_FALSE(out.empty());
    // The deepest call reports first, before any of the calls around it has a return value to
    // print.
    EXPECT_EQ(out.front(), "Command nesting too deep!");
}

// The depth limit bounds the stack, not the work: a macro that runs itself twice would make 2^32
// calls, and a text that doubles on each turn would fill the memory. A line's budget stops both,
// says so once, and the next line runs whole.
TEST_F(ConsoleCmdTest, ALineThatRunsAwaySpendsItsBudgetAndIsToldOnce) {
    // The text repeats both limits, so changing either one in the console means changing it here.
    const char* kStopped = "Line stopped: it ran out of its budget of 10000 commands and 16 MiB of text!";
    ASSERT_EQ(Console_DefineMacro("twice", "ConsoleTest_Probe;Console_ExecuteCmd twice;Console_ExecuteCmd twice"), 1);
    ASSERT_EQ(Console_DefineMacro("grow", R"(!Flag_Set 2 0 $"Flag_GetRaw 2";Console_ExecuteCmd grow)"), 1);
    for (const char* line : {"Console_ExecuteCmd twice", "Flag_Set 2 0 \"a\";Console_ExecuteCmd grow"}) {
        g_probe_calls = 0;
        const Lines out = run(line);
        EXPECT_EQ(std::count(out.begin(), out.end(), kStopped), 1) << line;
        // The nested Console_ExecuteCmd calls spend the same budget as the probe calls, so the
        // probe can't reach 10000 by itself. The second line never calls it and leaves the count
        // at 0.
        EXPECT_LT(g_probe_calls, 10000) << line;
        // A short line straight afterwards prints in full, which shows that the spent budget is
        // not carried over.
        EXPECT_EQ(run("echo 1;ConsoleTest_Probe 7"), (Lines{"1", "Return value: 1"})) << line;
    }
    // The bound is 64 MiB, four times the text budget, so it checks that growth was stopped and
    // not the exact size reached.
    EXPECT_LT(Flag_Get(2, 0).str().size(), size_t(64) << 20);
    // Silent commands are stopped aloud: the budget is no diagnostic of the command's own.
    const Lines quiet = run("!Console_ExecuteCmd twice");
    EXPECT_EQ(std::count(quiet.begin(), quiet.end(), kStopped), 1);
    // A long line of ordinary work is within it.
    std::string many;
    // 2000 silent probes and one echo are 2001 commands, well below 10000, and the marks leave 5
    // as the only output.
    for (int i = 0; i < 2000; ++i) many += "!ConsoleTest_Probe;";
    g_probe_calls = 0;
    EXPECT_EQ(run(many + "echo 5"), (Lines{"5"}));
    EXPECT_EQ(g_probe_calls, 2000);
}

TEST_F(ConsoleCmdTest, StepEchoesTypedLinesBeforeRunningThem) {
    sink.typed = {"echo 1;echo 2", "echo nope"};
    EXPECT_EQ(Console_Step(), 1);
    // Each typed line is shown behind "] " and then runs as its own chain, so its output follows
    // its echo and precedes the next typed line.
    EXPECT_EQ(sink.lines, (Lines{"] echo 1;echo 2", "1", "2", "] echo nope", "Undefined macro \"nope\"!"}));
    EXPECT_TRUE(sink.typed.empty());
}
