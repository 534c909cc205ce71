#pragma once
// Shared test fixtures: a console that records lines, a private work folder, and a game run
// from its start-up room.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "presentation/lang.h"
#include "runtime/console_window.h"
#include "runtime/files.h"
#include "runtime/runtime.h"

namespace bwtest {

// The string table of one shipped language folder, loaded alone (the tests run beside the
// copied locale folder).
inline bool load_language(const std::string& folder) {
    Lang_Init();
    Lang_LoadList();
    Lang_ClearString();
    return Lang_LoadString(bw::value(folder)) == 1;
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
    explicit GameTest(const std::string& tag = "game") : work_(tag) {}
    void SetUp() override {
        bw::reset_runtime();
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
