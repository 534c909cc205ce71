#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
        // The process id and test name keep parallel runs apart. Ids get reused, so whatever an
        // earlier run left under the same name is removed before the folders are made.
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
        // Both dirs are process-wide settings. Without this, later tests in the same program would
        // resolve names in folders that no longer exist.
        bw::set_work_dir(".");
        bw::set_game_dir(".");
        fs::remove_all(root);
    }
    static void put(const fs::path& p, const std::string& text) {
        // Writes straight through the standard library, so a test can also plant files where the
        // runtime would refuse to write.
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::string get(const fs::path& p) {
        std::string s;
        // This uses EXPECT because ASSERT can't return from a function with a result. A failed
        // read is reported and gives an empty string.
        EXPECT_TRUE(bw::read_file(p.string(), s)) << p;
        return s;
    }
    std::vector<std::string> work_files() const {
        std::vector<std::string> names;
        // Directory order is unspecified, so a caller that expects more than one name has to sort
        // the list. Folders are left out, which lets a test count just the files.
        for (auto& e : fs::recursive_directory_iterator(work))
            if (e.is_regular_file()) names.push_back(fs::relative(e.path(), work).string());
        return names;
    }
};

TEST_F(FilesTest, DataComesFromTheGameDirOnlyAndSavesFromWorkDirFirst) {
    put(game / "locale/list.txt", "shipped");
    put(game / "locale/only_game.txt", "g");
    put(work / "locale/list.txt", "planted");
    put(game / "save.txt", "game copy");
    put(work / "save.txt", "work copy");
    put(game / "only_game.txt", "g2");

    // The game's data folders can't be shadowed by a save folder.
    std::string s;
    // The three spellings name one file. The path must be normalised before the choice of root, or
    // "./" or ".." would let the planted copy in.
    for (const char* p : {"./locale/list.txt", "locale/list.txt", "locale/../locale/list.txt"}) {
        ASSERT_TRUE(bw::read_file(p, s)) << p;
        EXPECT_EQ(s, "shipped") << p;
    }
    put(work / "assets/sprites/x.txt", "planted");
    put(work / "fonts/f.otf", "planted");
    // These files exist in the work dir alone, and that still doesn't count: for data folders
    // there is no fallback from the game dir.
    EXPECT_FALSE(bw::file_exists("assets/sprites/x.txt"));
    EXPECT_FALSE(bw::file_exists("fonts/f.otf"));
    EXPECT_EQ(fs::path(bw::resolve_read("fonts/f.otf")), game / "fonts/f.otf");
    EXPECT_TRUE(bw::file_exists("locale/only_game.txt"));
    EXPECT_TRUE(bw::dir_exists("./locale"));
    EXPECT_FALSE(bw::dir_exists("locale/list.txt"));
    EXPECT_FALSE(bw::file_exists("locale"));

    // Anything else: the work dir first, then the game dir.
    ASSERT_TRUE(bw::read_file("save.txt", s));
    EXPECT_EQ(s, "work copy");
    ASSERT_TRUE(bw::read_file("only_game.txt", s));
    EXPECT_EQ(s, "g2");
    s = "untouched";
    EXPECT_FALSE(bw::read_file("missing.txt", s));
    EXPECT_EQ(s, "untouched");
    // A name found in neither root resolves to the work dir.
    EXPECT_EQ(fs::path(bw::resolve_read("missing.txt")), work / "missing.txt");

    // Absolute paths inside a root are fine.
    EXPECT_EQ(get(game / "locale/list.txt"), "shipped");
    EXPECT_EQ(get(work / "save.txt"), "work copy");

    // A write of a data file's name lands in the work dir and is never read back as data.
    ASSERT_TRUE(bw::write_file_atomic("locale/only_game.txt", "w"));
    // The write succeeded but left the shipped file as it was. The read below still gives "g",
    // because locale names are looked up in the game dir.
    EXPECT_EQ(get(game / "locale/only_game.txt"), "g");
    ASSERT_TRUE(bw::read_file("locale/only_game.txt", s));
    EXPECT_EQ(s, "g");
    EXPECT_EQ(fs::path(bw::resolve_write("./a/b")), work / "a/b");
}

// Writes that would leave the work dir, and reads that would leave both roots, are refused.
TEST_F(FilesTest, PathsThatLeaveTheirRootAreRefused) {
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    put(outside / "secret", "s");
    // Read as text, "link/x" stays inside the work dir. Refusing it takes following the link on
    // disk. The second link points at a name that doesn't exist, so following it during a save
    // would create that file outside.
    fs::create_symlink(outside, work / "link");
    fs::create_symlink(outside / "target", work / "file_link");
    const std::string escapes[] = {
        (outside / "x").string(), "../outside/x", "a/b/../../../outside/x", "./../../x", "link/x",
        (game / "x").string(),  // the game dir is read-only for the game
    };
    for (const std::string& p : escapes) {
        // Refusal shows as an empty path here and as false from the other calls, so a caller has
        // to check the path before using it.
        EXPECT_EQ(bw::resolve_write(p), "") << p;
        EXPECT_FALSE(bw::write_allowed(p)) << p;
        EXPECT_FALSE(bw::write_file_atomic(p, "x")) << p;
        EXPECT_FALSE(bw::make_dirs(p + "/d")) << p;
    }
    // A dangling link is replaced by the save, never followed.
    EXPECT_TRUE(bw::write_file_atomic("file_link", "x"));
    // symlink_status looks at the entry itself. A plain is_regular_file on the path would follow a
    // link and could also pass if the save had gone through it.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work / "file_link")));
    EXPECT_FALSE(fs::exists(outside / "x"));
    EXPECT_FALSE(fs::exists(outside / "target"));
    EXPECT_FALSE(fs::exists(root / "x"));
    EXPECT_FALSE(fs::exists(game / "x"));
    // The link's folder is really outside, so the file behind it can't be deleted through the work
    // dir either.
    EXPECT_FALSE(bw::delete_file("link/secret"));
    EXPECT_TRUE(fs::exists(outside / "secret"));

    std::string s = "kept";
    // The last path starts in a data folder, so it is looked up from the game dir, and its two
    // ".." steps climb out of that root as well.
    for (const char* p : {"../outside/secret", "link/secret", "locale/../../outside/secret"}) {
        EXPECT_FALSE(bw::read_allowed(p)) << p;
        EXPECT_FALSE(bw::read_file(p, s)) << p;
        EXPECT_FALSE(bw::file_exists(p)) << p;
    }
    EXPECT_FALSE(bw::read_file((outside / "secret").string(), s));
    EXPECT_EQ(s, "kept");

    // A ".." is no reason to refuse by itself. What counts is where the path ends, and this one
    // ends at "ok" in the work dir.
    ASSERT_TRUE(bw::write_file_atomic("inside/../ok", "fine"));
    EXPECT_EQ(get(work / "ok"), "fine");
}

// The game's fonts/ holds links to the system's font files: those are read through it, and only
// those (not a link elsewhere, not a link from another data folder), and nothing is written there.
TEST_F(FilesTest, FontsMayLinkIntoTheSystemFontFoldersOnly) {
    const fs::path face = "/usr/share/fonts/opentype/unifont/unifont.otf";
    if (!fs::exists(face)) GTEST_SKIP() << face << " is not installed";
    put(root / "outside/secret", "s");
    fs::create_directories(game / "fonts");
    fs::create_directories(game / "locale");
    fs::create_symlink(face, game / "fonts/u.otf");
    fs::create_symlink("/usr/share/fonts", game / "fonts/system");
    fs::create_symlink(root / "outside/secret", game / "fonts/secret.otf");
    fs::create_symlink(face, game / "locale/u.otf");
    fs::create_symlink(face, game / "assets");

    struct Case { const char* path; bool readable; };
    const Case cases[] = {
        {"fonts/u.otf", true},
        {"./fonts/u.otf", true},
        {"fonts/system/opentype/unifont/unifont.otf", true},
        {"fonts/secret.otf", false},                   // a link out, but not to the fonts
        {"locale/u.otf", false},                       // the same link from another data folder
        {"assets", false},
        {"fonts/system/../../../../outside/secret", false},
        {"fonts/../../outside/secret", false},
    };
    std::string s;
    for (const Case& c : cases) {
        EXPECT_EQ(bw::read_allowed(c.path), c.readable) << c.path;
        EXPECT_EQ(bw::file_exists(c.path), c.readable) << c.path;
        EXPECT_EQ(bw::read_file(c.path, s), c.readable) << c.path;
    }
    ASSERT_TRUE(bw::read_file("fonts/u.otf", s));
    EXPECT_EQ(s.size(), fs::file_size(face));
    EXPECT_EQ(fs::path(bw::resolve_read("fonts/u.otf")), game / "fonts/u.otf");

    // A write of the same name goes to the work dir, as every write does.
    EXPECT_EQ(fs::path(bw::resolve_write("fonts/u.otf")), work / "fonts/u.otf");
    EXPECT_EQ(bw::resolve_write("fonts/system/x.otf"), (work / "fonts/system/x.otf").string());
}

// Where a data path is read from is worked out once per game dir: another game dir, with a link
// out where the first had a file (and back), is judged afresh.
TEST_F(FilesTest, AnotherGameDirIsJudgedAfresh) {
    const fs::path other = root / "other";
    put(game / "locale/x.txt", "mine");
    put(root / "outside/secret", "s");
    fs::create_directories(other / "locale");
    fs::create_symlink(root / "outside/secret", other / "locale/x.txt");
    std::string s;
    for (int round = 0; round < 2; ++round) {
        bw::set_game_dir(game.string());
        EXPECT_TRUE(bw::read_file("locale/x.txt", s)) << round;
        EXPECT_EQ(s, "mine");
        bw::set_game_dir(other.string());
        EXPECT_FALSE(bw::file_exists("locale/x.txt")) << round;
        EXPECT_FALSE(bw::read_file("locale/x.txt", s)) << round;
    }
}

// Beside the binary (a build folder) the data is there and the saves stay in the current folder;
// an install finds its data by the relative path and keeps the saves in the player's data folder.
TEST_F(FilesTest, GameDataIsFoundBesideTheBinaryOrWhereTheInstallPutIt) {
    put(root / "build/locale/list.txt", "x");
    put(root / "usr/share/games/bramblewick/locale/list.txt", "x");
    fs::create_directories(root / "usr/games");
    fs::create_directories(root / "bare");
    struct Case { fs::path exe; fs::path data; bool installed; };
    const Case cases[] = {
        {root / "build", root / "build", false},
        {root / "usr/games", root / "usr/share/games/bramblewick", true},
        {root / "bare", root / "bare", false},
    };
    for (const Case& c : cases) {
        bool installed = !c.installed;
        EXPECT_EQ(fs::path(bw::find_game_dir(c.exe.string(), "../share/games/bramblewick", installed)), c.data) << c.exe;
        EXPECT_EQ(installed, c.installed) << c.exe;
    }
    bool installed = true;
    EXPECT_EQ(bw::find_game_dir((root / "usr/games").string(), "", installed), (root / "usr/games").string());
    EXPECT_FALSE(installed);

    // $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
    const char* kept_xdg = std::getenv("XDG_DATA_HOME");
    const char* kept_home = std::getenv("HOME");
    const std::string xdg0 = kept_xdg ? kept_xdg : "", home0 = kept_home ? kept_home : "";
    struct Env { const char* xdg; const char* home; const char* want; };
    const Env envs[] = {
        {"/x/data", "/h", "/x/data/bramblewick"},
        {"/x/data/", "/h", "/x/data/bramblewick"},
        {nullptr, "/h", "/h/.local/share/bramblewick"},
        {"", "/h", "/h/.local/share/bramblewick"},
        {"relative/data", "/h", "/h/.local/share/bramblewick"},
    };
    for (const Env& e : envs) {
        if (e.xdg) ::setenv("XDG_DATA_HOME", e.xdg, 1); else ::unsetenv("XDG_DATA_HOME");
        ::setenv("HOME", e.home, 1);
        EXPECT_EQ(bw::user_data_dir("bramblewick"), e.want) << (e.xdg ? e.xdg : "(unset)");
    }
    // Without HOME the user database still knows the home.
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    const std::string from_passwd = bw::user_data_dir("bramblewick");
    EXPECT_TRUE(from_passwd.empty() || (from_passwd.front() == '/' && from_passwd.ends_with("/.local/share/bramblewick")))
        << from_passwd;
    if (kept_xdg) ::setenv("XDG_DATA_HOME", xdg0.c_str(), 1);
    if (kept_home) ::setenv("HOME", home0.c_str(), 1);
}

TEST_F(FilesTest, StaleTempFilesOfDeadGamesGoAndLiveOnesStay) {
    // A pid that no process has (above the kernel's limit) and our own parent, which is alive.
    const std::string dead = "4194305", live = std::to_string(::getppid());
    put(work / ("dravik.sav.tmp" + dead + "-3"), "torn");
    put(work / ("bramblewick_engine./flag/0/static.tmp" + dead + "-0"), "torn");
    put(work / ("draviknd.sav.tmp" + live + "-1"), "in flight");
    put(work / "notes.tmp", "not ours");
    put(work / "a.tmp12x-1", "not ours");
    put(work / ("deep/x.sav.tmp" + dead + "-1"), "outside the folders the game writes");
    put(work / ("notes.txt.tmp" + dead + "-1"), "a name the game never writes");
    put(work / ("bramblewick_engine./flag/0/mine.tmp" + dead + "-1"), "a name the game never writes");
    const std::vector<std::string> own = {"dravik.sav", "draviknd.sav", "flag/0/static"};
    auto ours = [&](const std::string& f) { return std::find(own.begin(), own.end(), f) != own.end(); };
    EXPECT_EQ(bw::remove_stale_temp_files(".", false, ours), 1);
    EXPECT_EQ(bw::remove_stale_temp_files("bramblewick_engine.", true, ours), 1);
    EXPECT_EQ(bw::remove_stale_temp_files("../", true, ours), 0);
    auto names = work_files();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.tmp12x-1", "bramblewick_engine./flag/0/mine.tmp" + dead + "-1",
                                               "deep/x.sav.tmp" + dead + "-1", "draviknd.sav.tmp" + live + "-1",
                                               "notes.tmp", "notes.txt.tmp" + dead + "-1"}));
}

TEST_F(FilesTest, AtomicWriteMakesFoldersReplacesContentAndLeavesNoTempFile) {
    const std::string path = "./bramblewick_engine./flag/0/static";
    ASSERT_TRUE(bw::write_file_atomic(path, "first, a longer content"));
    EXPECT_EQ(get(work / "bramblewick_engine./flag/0/static"), "first, a longer content");
    // The second content is shorter than the first, so leftovers of the old text would show up in
    // the comparison. The NUL checks that the length is taken from the string.
    ASSERT_TRUE(bw::write_file_atomic(path, std::string("2\0nd", 4)));
    EXPECT_EQ(get(work / "bramblewick_engine./flag/0/static"), std::string("2\0nd", 4));
    EXPECT_EQ(work_files(), std::vector<std::string>{"bramblewick_engine./flag/0/static"});

    // A target that can't be replaced (a folder is in the way) fails and leaves no debris.
    fs::create_directories(work / "blocked");
    // The file inside makes sure the folder can't be replaced as an empty one might be. The count
    // of two below is this file and the earlier save, with no temp file beside them.
    put(work / "blocked/keep", "k");
    EXPECT_FALSE(bw::write_file_atomic("blocked", "x"));
    EXPECT_EQ(work_files().size(), 2u);
}

TEST_F(FilesTest, MakeAndDeleteWorkInTheWorkDirOnly) {
    put(game / "shipped.txt", "g");
    // Reading would find this name in the game dir, but deleting looks in the work dir alone and
    // reports failure.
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
    // read_real stops right after "3e2". Without this step the next read_string would return the
    // empty rest of that line.
    r.readln();
    EXPECT_EQ(r.read_string(), "name with spaces");
    EXPECT_EQ(r.read_string(), "");  // still before the line break
    r.readln();
    EXPECT_EQ(r.read_string(), "next");
    r.readln();
    // The bad word is consumed as well as flagged, which is why the next read gets 7 and not "abc"
    // again. The result 0 alone can't tell a bad number from a real zero.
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
    // The values need full precision, a large exponent or a kept sign. A writer that rounds 1.0 /
    // 3 to a few digits would fail the exact comparison.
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
    // The last number was read up to its line break, so the break must be skipped before "tail"
    // can be read.
    r.readln();
    EXPECT_EQ(r.read_string(), "tail");

    bw::text_writer w("dravik.sav");
    w.write_string("replaced");
    EXPECT_TRUE(w.close());
    // The first close commits. A second one has nothing left to commit and returns false, but the
    // saved file stays as it was.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(get(work / "dravik.sav"), "replaced");

    bw::text_writer dropped("dravik.sav");
    dropped.write_string("never");
    dropped.discard();
    EXPECT_EQ(get(work / "dravik.sav"), "replaced");
}

} // namespace
