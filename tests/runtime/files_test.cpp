#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "runtime/files.h"

namespace fs = std::filesystem;

namespace {

// A fresh work dir and game dir per test; the defaults come back afterwards.
class FilesTest : public ::testing::Test {
protected:
    fs::path root, work, game;

    void SetUp() override {
        root = fs::temp_directory_path() /
               ("bw_files_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        work = root / "work";
        game = root / "game";
        fs::create_directories(work);
        fs::create_directories(game);
        bw::set_work_dir(work.string());
        bw::set_game_dir(game.string());
    }
    void TearDown() override {
        bw::set_work_dir(".");
        bw::set_game_dir(".");
        fs::remove_all(root);
    }
    static void put(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::string get(const fs::path& p) {
        std::string s;
        EXPECT_TRUE(bw::read_file(p.string(), s)) << p;
        return s;
    }
    std::vector<std::string> work_files() const {
        std::vector<std::string> names;
        for (auto& e : fs::recursive_directory_iterator(work))
            if (e.is_regular_file()) names.push_back(fs::relative(e.path(), work).string());
        return names;
    }
};

TEST_F(FilesTest, ReadsWorkDirFirstThenGameDirAndWritesOnlyToWorkDir) {
    put(game / "locale/list.txt", "shipped");
    put(game / "locale/only_game.txt", "g");
    put(work / "locale/list.txt", "override");

    std::string s;
    ASSERT_TRUE(bw::read_file("./locale/list.txt", s));
    EXPECT_EQ(s, "override");
    ASSERT_TRUE(bw::read_file("locale/only_game.txt", s));
    EXPECT_EQ(s, "g");
    EXPECT_TRUE(bw::file_exists("locale/only_game.txt"));
    EXPECT_TRUE(bw::dir_exists("./locale"));
    EXPECT_FALSE(bw::dir_exists("locale/list.txt"));
    EXPECT_FALSE(bw::file_exists("locale"));

    s = "untouched";
    EXPECT_FALSE(bw::read_file("missing.txt", s));
    EXPECT_EQ(s, "untouched");
    EXPECT_EQ(fs::path(bw::resolve_read("missing.txt")), work / "missing.txt");

    // Absolute paths are taken as given.
    EXPECT_EQ(get(game / "locale/list.txt"), "shipped");

    // A write of a shipped file's name lands in the work dir and then shadows it.
    ASSERT_TRUE(bw::write_file_atomic("locale/only_game.txt", "w"));
    EXPECT_EQ(get(game / "locale/only_game.txt"), "g");
    ASSERT_TRUE(bw::read_file("locale/only_game.txt", s));
    EXPECT_EQ(s, "w");
    EXPECT_EQ(fs::path(bw::resolve_write("./a/b")), work / "a/b");
}

TEST_F(FilesTest, AtomicWriteMakesFoldersReplacesContentAndLeavesNoTempFile) {
    const std::string path = "./bramblewick_engine./flag/0/static";
    ASSERT_TRUE(bw::write_file_atomic(path, "first, a longer content"));
    EXPECT_EQ(get(work / "bramblewick_engine./flag/0/static"), "first, a longer content");
    ASSERT_TRUE(bw::write_file_atomic(path, std::string("2\0nd", 4)));
    EXPECT_EQ(get(work / "bramblewick_engine./flag/0/static"), std::string("2\0nd", 4));
    EXPECT_EQ(work_files(), std::vector<std::string>{"bramblewick_engine./flag/0/static"});

    // A target that can't be replaced (a folder is in the way) fails and leaves no debris.
    fs::create_directories(work / "blocked");
    put(work / "blocked/keep", "k");
    EXPECT_FALSE(bw::write_file_atomic("blocked", "x"));
    EXPECT_EQ(work_files().size(), 2u);
}

TEST_F(FilesTest, MakeAndDeleteWorkInTheWorkDirOnly) {
    put(game / "shipped.txt", "g");
    EXPECT_FALSE(bw::delete_file("shipped.txt"));
    EXPECT_TRUE(fs::exists(game / "shipped.txt"));

    ASSERT_TRUE(bw::make_dirs("a/b/c"));
    EXPECT_TRUE(fs::is_directory(work / "a/b/c"));
    EXPECT_TRUE(bw::make_dirs("a/b/c"));  // already there is fine

    ASSERT_TRUE(bw::write_file_atomic("a/f", "x"));
    EXPECT_TRUE(bw::delete_file("a/f"));
    EXPECT_FALSE(bw::file_exists("a/f"));
    EXPECT_FALSE(bw::delete_file("a/f"));
    EXPECT_FALSE(bw::delete_file("a/b"));  // folders are not files
}

TEST_F(FilesTest, ReaderSplitsLinesOfEveryEndingAndSkipsTheMark) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\n", {"one"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"\xEF\xBB\xBFx\r\n\r\ny", {"x", "", "y"}},
        {"\n\n", {"", ""}},
    };
    for (const auto& c : cases) {
        bw::text_reader r;
        r.open_text(c.text);
        std::vector<std::string> got;
        std::string line;
        while (r.read_line(line)) got.push_back(line);
        EXPECT_EQ(got, c.lines) << "text: " << c.text;
        EXPECT_TRUE(r.eof());
    }
}

TEST_F(FilesTest, ReaderReadsValuesLikeTheClassicApi) {
    bw::text_reader r;
    r.open_text("  12\r\n\n-0.5 3e2\nname with spaces\r\nnext\nabc 7");
    EXPECT_EQ(r.read_real(), 12);
    EXPECT_EQ(r.read_real(), -0.5);  // skips the line breaks before it
    EXPECT_EQ(r.read_real(), 300);
    EXPECT_FALSE(r.bad_number());
    r.readln();
    EXPECT_EQ(r.read_string(), "name with spaces");
    EXPECT_EQ(r.read_string(), "");  // still before the line break
    r.readln();
    EXPECT_EQ(r.read_string(), "next");
    r.readln();
    EXPECT_EQ(r.read_real(), 0);  // "abc"
    EXPECT_TRUE(r.bad_number());
    r.clear_bad_number();
    EXPECT_EQ(r.read_real(), 7);
    EXPECT_FALSE(r.bad_number());
    EXPECT_TRUE(r.eof());
    EXPECT_EQ(r.read_real(), 0);  // nothing left
    EXPECT_TRUE(r.bad_number());

    bw::text_reader missing;
    EXPECT_FALSE(missing.open("nope.sav"));
    EXPECT_TRUE(missing.eof());
    EXPECT_EQ(missing.read_string(), "");
}

TEST_F(FilesTest, WriterCommitsOnCloseAndNumbersReadBackExactly) {
    const double numbers[] = {0, -0.0, 0.1, 1e300, -123456789.125, 1.0 / 3, 25};
    {
        bw::text_writer w("dravik.sav");
        for (double d : numbers) {
            w.write_real(d);
            w.writeln();
        }
        w.write_string("tail");
        EXPECT_FALSE(fs::exists(work / "dravik.sav"));  // nothing on disk before the commit
    }  // destructor commits
    bw::text_reader r("dravik.sav");
    ASSERT_TRUE(r.is_open());
    for (double d : numbers) {
        double got = r.read_real();
        EXPECT_EQ(got, d);
        EXPECT_EQ(std::signbit(got), std::signbit(d));
    }
    r.readln();
    EXPECT_EQ(r.read_string(), "tail");

    bw::text_writer w("dravik.sav");
    w.write_string("replaced");
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.close());
    EXPECT_EQ(get(work / "dravik.sav"), "replaced");

    bw::text_writer dropped("dravik.sav");
    dropped.write_string("never");
    dropped.discard();
    EXPECT_EQ(get(work / "dravik.sav"), "replaced");
}

} // namespace
