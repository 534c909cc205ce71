/*
 * Checks the text format that scripts player input by frame number. Each test hands text or a file
 * to the parser and inspects the result, which maps a frame to the list of events due on it.
 * Accepted text goes through parse_ok, while refused text is judged by how its error message
 * starts. One test replays the parsed events through an InputState, and the loader test uses real
 * files, a FIFO and a pipe, so it needs a POSIX system with /proc.
 */
#include "runtime/files.h"
#include "runtime/input_script.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace bw {
namespace {

// Uses EXPECT_TRUE because the fatal ASSERT macros need a function returning void. After a refused
// text the caller still gets s back and carries on with the test already marked as failed.
InputScript parse_ok(std::string_view text) {
    InputScript s;
    std::string err;
    EXPECT_TRUE(parse_input_script(text, s, &err)) << err;
    return s;
}

// Two checks are needed, since s.size() counts frames rather than events: the script must hold one
// frame, and that frame one event. On failure it returns a placeholder KeyDown so the caller's
// comparisons can still run.
InputEvent only_event(const InputScript& s, int frame) {
    EXPECT_EQ(s.size(), 1u);
    auto it = s.find(frame);
    if (it == s.end() || it->second.size() != 1) {
        ADD_FAILURE() << "expected one event at frame " << frame;
        return InputEvent{InputKind::KeyDown};
    }
    return it->second[0];
}

TEST(InputScript, GoodLinesGiveOneEvent) {
    // The columns are shared between kinds of event: code holds a key, mouse button, pad button or
    // axis, device holds a touch slot or pad number, and x also carries an axis value. Thus "18
    // pad 0 axis LY -0.5" expects kAxisLeftY in code and -0.5 in x. A mouse line with no button
    // expects code 0.
    struct Case { const char* line; int frame; InputKind kind; int code, device; double x, y; };
    const Case cases[] = {
        {"5 down Z", 5, InputKind::KeyDown, 'Z', 0, 0, 0},
        {"7 up ENTER", 7, InputKind::KeyUp, 13, 0, 0, 0},
        {"1 down shift", 1, InputKind::KeyDown, 16, 0, 0, 0},
        {"2 DOWN ctrl", 2, InputKind::KeyDown, 17, 0, 0, 0},
        {"3 down ALT", 3, InputKind::KeyDown, 18, 0, 0, 0},
        {"4 down LEFT", 4, InputKind::KeyDown, 37, 0, 0, 0},
        {"4 down UP", 4, InputKind::KeyDown, 38, 0, 0, 0},
        {"4 down RIGHT", 4, InputKind::KeyDown, 39, 0, 0, 0},
        {"4 down DOWN", 4, InputKind::KeyDown, 40, 0, 0, 0},
        {"9 down 0", 9, InputKind::KeyDown, 48, 0, 0, 0},
        {"9 down 9", 9, InputKind::KeyDown, 57, 0, 0, 0},
        {"9 down A", 9, InputKind::KeyDown, 65, 0, 0, 0},
        {"10 down F2", 10, InputKind::KeyDown, 113, 0, 0, 0},
        {"10 down F4", 10, InputKind::KeyDown, 115, 0, 0, 0},
        {"11 down BACKSPACE", 11, InputKind::KeyDown, 8, 0, 0, 0},
        {"11 down ESCAPE", 11, InputKind::KeyDown, 27, 0, 0, 0},
        {"11 down GRAVE", 11, InputKind::KeyDown, 192, 0, 0, 0},
        {"11 down SPACE", 11, InputKind::KeyDown, 32, 0, 0, 0},
        {"  12\tmouse  320.5 -4  ", 12, InputKind::MouseMove, 0, 0, 320.5, -4},
        {"13 mousedown", 13, InputKind::MouseDown, 0, 0, 0, 0},
        {"13 mouseup right", 13, InputKind::MouseUp, 1, 0, 0, 0},
        {"14 touch 3 10 20", 14, InputKind::TouchDown, 0, 3, 10, 20},
        {"15 untouch 2", 15, InputKind::TouchUp, 0, 2, 0, 0},
        {"16 pad 1 connect", 16, InputKind::PadConnected, 0, 1, 0, 0},
        {"16 pad 1 disconnect", 16, InputKind::PadDisconnected, 0, 1, 0, 0},
        {"17 pad 0 down A", 17, InputKind::PadDown, kPadA, 0, 0, 0},
        {"17 pad 2 up dpad_left", 17, InputKind::PadUp, kPadDpadLeft, 2, 0, 0},
        {"17 pad 3 down 9", 17, InputKind::PadDown, 9, 3, 0, 0},
        {"18 pad 0 axis LY -0.5", 18, InputKind::PadAxis, kAxisLeftY, 0, -0.5, 0},
        {"20 down X # confirm", 20, InputKind::KeyDown, 'X', 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Puts the script line into failure messages, which would otherwise give only a source
        // position shared by the whole table.
        SCOPED_TRACE(c.line);
        const InputEvent e = only_event(parse_ok(c.line), c.frame);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.device, c.device);
        EXPECT_DOUBLE_EQ(e.x, c.x);
        EXPECT_DOUBLE_EQ(e.y, c.y);
    }
}

TEST(InputScript, BadLinesNameTheLineAndTheFault) {
    struct Case { const char* text; const char* expect; };
    const Case cases[] = {
        {"x down Z", "line 1: frame"},
        {"0 down Z", "line 1: frame"},
        {"-3 down Z", "line 1: frame"},
        {"2.5 down Z", "line 1: frame"},
        {"# header\n\n5 down FOO", "line 3: unknown key 'FOO'"},
        {"5 down", "line 1: '<frame> down|up|press <KEY>' is incomplete"},
        {"5 down Z Q", "line 1: unexpected 'Q'"},
        {"5", "line 1: missing event"},
        {"5 jump", "line 1: unknown event 'jump'"},
        {"5 mouse 1", "line 1: '<frame> mouse <x> <y>' is incomplete"},
        {"5 mouse 1 y", "line 1: mouse position must be two numbers"},
        {"5 mouse 1 nan", "line 1: mouse position must be two numbers"},
        {"5 mousedown thumb", "line 1: mouse button"},
        {"1 down Z\n5 touch 4 1 1", "line 2: touch slot must be 0..3, got '4'"},
        {"5 untouch", "line 1: '<frame> untouch <slot>' is incomplete"},
        {"5 pad 4 connect", "line 1: pad must be 0..3"},
        {"5 pad 0 down TURBO", "line 1: unknown pad button 'TURBO'"},
        {"5 pad 0 down 32", "line 1: unknown pad button '32'"},
        {"5 pad 0 axis LX 2", "line 1: axis value must be -1..1"},
        {"5 pad 0 wiggle", "line 1: unknown pad event 'wiggle'"},
        {"5 down F13", "line 1: unknown key 'F13'"},
        // The last int frame has no next frame for a press's release.
        {"2147483647 press Z", "line 1: frame must be a whole number from 1 to 2147483646"},
        {"2147483647 pad 0 press A", "line 1: frame"},
        {"99999999999 down Z", "line 1: frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InputScript s;
        s[1].push_back(InputEvent{InputKind::KeyDown});  // must be cleared on failure
        std::string err;
        EXPECT_FALSE(parse_input_script(c.text, s, &err));
        // Searching backwards from position 0 can match only at the very start, so this is a
        // starts-with test: 0 on a match, npos otherwise.
        EXPECT_EQ(err.rfind(c.expect, 0), 0u) << err;
        EXPECT_TRUE(s.empty());
    }
}

TEST(InputScript, PressIsDownThenUpOnTheNextFrameInFileOrder) {
    const InputScript s = parse_ok(
        "10 down X\n"
        "10 press Z\n"
        "11 down C\n"
        "10 pad 0 press START\n");
    // Four lines fill only two frames, because each press adds its release to frame 11.
    ASSERT_EQ(s.size(), 2u);
    const auto& f10 = s.at(10);
    ASSERT_EQ(f10.size(), 3u);
    EXPECT_EQ(f10[0].kind, InputKind::KeyDown); EXPECT_EQ(f10[0].code, 'X');
    EXPECT_EQ(f10[1].kind, InputKind::KeyDown); EXPECT_EQ(f10[1].code, 'Z');
    EXPECT_EQ(f10[2].kind, InputKind::PadDown); EXPECT_EQ(f10[2].code, kPadStart);
    const auto& f11 = s.at(11);
    ASSERT_EQ(f11.size(), 3u);
    // The release of Z is queued when its press line is read, before the line "11 down C", so it
    // comes first on frame 11. The pad line is read last and its release therefore follows C.
    EXPECT_EQ(f11[0].kind, InputKind::KeyUp); EXPECT_EQ(f11[0].code, 'Z');
    EXPECT_EQ(f11[1].kind, InputKind::KeyDown); EXPECT_EQ(f11[1].code, 'C');
    EXPECT_EQ(f11[2].kind, InputKind::PadUp); EXPECT_EQ(f11[2].code, kPadStart);
}

TEST(InputScript, PressReadsAsPressedThenReleasedThroughInputState) {
    const InputScript s = parse_ok("3 press ENTER\n");
    // One state lives through all the frames, as it has to carry the held key from one to the
    // next.
    InputState st;
    for (int frame = 1; frame <= 5; ++frame) {
        st.begin_frame();
        if (auto it = s.find(frame); it != s.end())
            for (const InputEvent& e : it->second) st.apply(e);
        EXPECT_EQ(st.key[13].pressed, frame == 3) << frame;
        // Down holds for a single frame: the release is applied at the start of frame 4, before
        // that frame's checks read the state.
        EXPECT_EQ(st.key[13].down, frame == 3) << frame;
        EXPECT_EQ(st.key[13].released, frame == 4) << frame;
    }
}

TEST(InputScript, RepeatedTouchMovesUntilUntouchedWhateverTheLineOrder) {
    // Lines out of frame order: the second touch of frame 6 is read first.
    const InputScript s = parse_ok(
        "6 touch 0 30 30\n"
        "5 touch 0 10 10\n"
        "5 touch 1 0 0\n"
        "7 untouch 0\n"
        "8 touch 0 50 50\n");
    EXPECT_EQ(s.at(5)[0].kind, InputKind::TouchDown);
    EXPECT_EQ(s.at(5)[1].kind, InputKind::TouchDown);
    // Whether a touch is a down or a move depends on frame order, not reading order. Slot 0 is
    // already held from frame 5, so the touch on frame 6 is a move although its line comes first.
    EXPECT_EQ(s.at(6)[0].kind, InputKind::TouchMove);
    EXPECT_DOUBLE_EQ(s.at(6)[0].x, 30);
    EXPECT_EQ(s.at(7)[0].kind, InputKind::TouchUp);
    // The untouch on frame 7 ended the contact, so the same slot starts again with a down.
    EXPECT_EQ(s.at(8)[0].kind, InputKind::TouchDown);
}

TEST(InputScript, CommentsBlankLinesAndLineEndings) {
    const InputScript s = parse_ok(
        "# a whole-line comment\r\n"
        "\r\n"
        "   \t  \n"
        "2 down Z   # trailing comment with 3 up Z\r\n"
        "#3 up Z\n"
        "4 up Z");  // no final newline
    // Only frames 2 and 4 remain. Both mentions of frame 3 sit behind a '#', and the line holding
    // just "\r\n" must pass as blank.
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s.at(2).size(), 1u);
    EXPECT_EQ(s.at(4)[0].kind, InputKind::KeyUp);
    EXPECT_TRUE(parse_ok("").empty());
}

TEST(InputScript, KeyNamesRoundTrip) {
    for (const char* name : {"A", "Z", "0", "9", "ENTER", "SHIFT", "CTRL", "ALT", "UP", "DOWN", "LEFT",
                             "RIGHT", "F1", "F2", "F4", "F12", "BACKSPACE", "ESCAPE", "GRAVE", "SPACE"}) {
        const int code = key_code_from_name(name);
        // Fatal, so that a failed lookup's -1 is not passed on to key_name_from_code.
        ASSERT_GE(code, 0) << name;
        EXPECT_EQ(key_name_from_code(code), name);
    }
    EXPECT_EQ(key_code_from_name("z"), 'Z');
    // An alias: 13 maps back to ENTER, so "return" can't be in the round-trip list above.
    EXPECT_EQ(key_code_from_name("return"), 13);
    EXPECT_EQ(key_code_from_name(""), -1);
    EXPECT_EQ(key_code_from_name("F0"), -1);
    EXPECT_EQ(key_code_from_name("AB"), -1);
    EXPECT_EQ(key_name_from_code(1), "");
}

TEST(InputScript, LoadFileReportsPathAndLine) {
    const std::string path = ::testing::TempDir() + "bw_input_script_test.txt";
    {
        // The inner scope closes the stream, which flushes the text to disk before the loader
        // opens the file.
        std::ofstream f(path);
        f << "1 press Z\n2 down NOPE\n";
    }
    InputScript s;
    std::string err;
    EXPECT_FALSE(load_input_script(path, s, &err));
    EXPECT_EQ(err, path + ": line 2: unknown key 'NOPE'");
    {
        std::ofstream f(path);
        f << "1 press Z\n";
    }
    EXPECT_TRUE(load_input_script(path, s, &err)) << err;
    // One press line makes two frames, the down on 1 and the up on 2.
    EXPECT_EQ(s.size(), 2u);
    std::remove(path.c_str());

    EXPECT_FALSE(load_input_script(path, s, &err));
    EXPECT_NE(err.find("does not exist"), std::string::npos) << err;

    // Only a file (or the pipe a shell makes for "<(...)") is read, and only to its limit: a folder,
    // a device that never ends and a FIFO nobody writes are refused at once, with the reason.
    const std::string fifo = path + ".fifo", huge = path + ".huge";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The temporary stream creates an empty file and closes it at once, giving truncate something
    // to extend to one byte past the limit without writing the data out.
    std::ofstream{huge};
    ASSERT_EQ(::truncate(huge.c_str(), off_t(bw::kScriptFileLimit) + 1), 0);
    const std::pair<std::string, std::string> refused[] = {
        {::testing::TempDir(), "is a folder"}, {"/dev/zero", "not a regular file"},
        {fifo, "is a FIFO"}, {huge, "is larger than 16 MiB"}};
    for (const auto& [p, why] : refused) {
        EXPECT_FALSE(load_input_script(p, s, &err)) << p;
        EXPECT_NE(err.find(why), std::string::npos) << err;
        EXPECT_TRUE(s.empty());
    }
    std::remove(fifo.c_str());
    std::remove(huge.c_str());
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // These ten bytes fit in the pipe's buffer, so writing before anyone reads doesn't block.
    // Closing the write end afterwards is what lets the loader see end of file instead of waiting
    // for more.
    ASSERT_EQ(::write(fds[1], "3 press X\n", 10), 10);
    ::close(fds[1]);
    EXPECT_TRUE(load_input_script("/proc/self/fd/" + std::to_string(fds[0]), s, &err)) << err;
    EXPECT_EQ(s.size(), 2u);
    ::close(fds[0]);
}

TEST(InputScript, APressOnTheLastFrameReleasesOnTheNext) {
    const InputScript s = parse_ok("2147483646 press Z\n");
    ASSERT_EQ(s.size(), 2u);
    // 2147483646 is the highest frame a press may use, because its release on 2147483647 still
    // fits in an int.
    EXPECT_EQ(s.at(2147483647).at(0).kind, InputKind::KeyUp);
}

} // namespace
} // namespace bw
