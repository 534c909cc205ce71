#pragma once
// Files for the game. Two roots:
//  - the work dir: saves and every "./" path; all writing goes here;
//  - the game dir: the data shipped beside the executable (assets/, locale/, fonts/).
// The game's data folders (locale/, assets/, fonts/) are read from the game dir only, so a save
// folder can never replace what the game shows or runs. Any other relative path is read from the
// work dir when it exists there, else from the game dir. Every path, absolute or relative, must stay
// inside its root once ".." and symlinks are followed: reads inside the work or the game dir, writes
// inside the work dir; anything else is refused (an empty resolved path, false). The one exception:
// fonts/ may hold links into the system's font folders (/usr/share/fonts, /usr/local/share/fonts),
// which are read through them. Nothing here throws.
#include <functional>
#include <string>
#include <string_view>

namespace bw {

void set_work_dir(std::string_view path);  // default "."
void set_game_dir(std::string_view path);  // default "."; the app sets the executable's folder
const std::string& work_dir();
const std::string& game_dir();
// The folder holding the running executable, or "." when it cannot be found.
std::string executable_dir();
// Where the game's data lies for an executable in `exe_dir`: beside it (a build folder, or any
// folder holding the binary with its locale/), else `installed_rel` from it (an install, where
// `installed` becomes true), else beside it anyway.
std::string find_game_dir(const std::string& exe_dir, std::string_view installed_rel, bool& installed);
// The player's own folder for `name`: $XDG_DATA_HOME/name, or ~/.local/share/name when that is
// unset, empty or relative (the home from $HOME, else the user database); "" without a home.
std::string user_data_dir(std::string_view name);

// Where a read of `path` goes: for data, the game dir; else the work dir if the file or folder
// exists there, else the game dir if it exists there, else the work-dir path (so a failure names
// the place a write would go). "" when the path leaves both roots.
std::string resolve_read(std::string_view path);
// Where a write of `path` goes: under the work dir, or "" when it would leave it.
std::string resolve_write(std::string_view path);
bool read_allowed(std::string_view path);
bool write_allowed(std::string_view path);

bool file_exists(std::string_view path);  // a regular file, found in either root
bool dir_exists(std::string_view path);   // a folder, found in either root
bool path_exists(std::string_view path);  // anything at all (a file, folder, device, link), in either root
bool make_dirs(std::string_view path);    // creates the folder and its parents under the work dir
bool delete_file(std::string_view path);  // removes a file under the work dir; false if none

// What a read may take. Every file the game reads is opened only when it is a regular file (a
// folder, device, FIFO or socket is refused, and opening never waits on one) of at most the
// limit of its kind; the limit is checked on what is read too, so a file that grows meanwhile
// is refused as well.
inline constexpr size_t kNumberSaveLimit = size_t(4) << 10;    // the counters' files: a few numbers
inline constexpr size_t kSettingsFileLimit = size_t(64) << 10;  // game_settings.txt
inline constexpr size_t kSaveFileLimit = size_t(4) << 20;      // a flag file: one slot map, a demo's included
inline constexpr size_t kDataFileLimit = size_t(16) << 20;     // the game's data: locale tables, descriptions
inline constexpr size_t kScriptFileLimit = size_t(16) << 20;   // input and console scripts, standard input

// Reads the whole file at exactly `path` (no roots); false and `out` untouched when it can't,
// with a short reason in `why` ("is a folder", "is larger than 64 KiB", ...).
bool read_regular_file(const std::string& path, std::string& out, size_t limit, std::string* why = nullptr);
// A script named on the command line (--input, --console): a regular file, or the pipe a shell
// makes for "<(...)", or standard input for "-", read to its end within `limit`; a named FIFO, a
// device or a folder is refused. Standard input that stays silent is told: the game waits for it.
bool read_script_file(const std::string& path, std::string& out, size_t limit, std::string* why = nullptr);
// Reads an open stream to its end within `limit`; `notice`, when given, is said once on standard
// error should the stream stay silent for two seconds.
bool read_stream(int fd, std::string& out, size_t limit, std::string* why = nullptr, const char* notice = nullptr);
// Reads the whole file (found as for reading); false and `out` untouched when it can't.
bool read_file(std::string_view path, std::string& out, size_t limit = kDataFileLimit, std::string* why = nullptr);
// "64 KiB", "16 MiB": a limit as the refusals name it.
std::string size_text(size_t bytes);
// Writes `text` under the work dir: missing folders are made, the bytes go to a temp file
// beside the target, are flushed to disk and renamed over it, so a crash never leaves a
// half-written file. False (and the old file intact) on any failure.
// The folder is synced after the rename, so a power loss can't bring the old file back.
bool write_file_atomic(std::string_view path, std::string_view text);
// The same for a path resolve_write has already answered: a write finished on another thread
// goes where the path led when it was asked for.
bool write_resolved_atomic(const std::string& resolved, std::string_view text);
// Removes temp files that write_file_atomic left behind when a game was killed mid-save (those of
// running games are kept): "<file>.tmp<pid>-<n>" where `own(file)` - the path of the file the
// temp was for, below `folder` ("flag/0/static") - names a file the game itself writes there, so
// that a player's own "notes.tmp1-2" stays. `folder` is under the work dir. Returns how many went.
int remove_stale_temp_files(std::string_view folder, bool recursive, const std::function<bool(const std::string&)>& own);

// Reads a text file line by line or value by value. The whole file is loaded on open; a
// UTF-8 byte-order mark is skipped, and "\r\n", "\n" and a lone "\r" all end a line.
class text_reader {
public:
    text_reader() = default;
    explicit text_reader(std::string_view path, size_t limit = kDataFileLimit) { open(path, limit); }
    // False when the file can't be read or is refused (reads then give eof); why() says which.
    bool open(std::string_view path, size_t limit = kDataFileLimit);
    void open_text(std::string_view text); // reads from memory instead of a file
    bool is_open() const { return open_; }

    bool eof() const { return pos_ >= text_.size(); }
    // The next line without its line break; false at end of file.
    bool read_line(std::string& line);
    // A number: skips spaces, tabs and line breaks, then reads one whitespace-free token.
    // A token that isn't a number (or no token at all) gives 0 and sets bad_number().
    double read_real();
    // The rest of the current line; the line break stays for readln().
    std::string read_string();
    // Skips past the next line break.
    void readln();
    bool bad_number() const { return bad_number_; }
    const std::string& why() const { return why_; }
    void clear_bad_number() { bad_number_ = false; }

private:
    std::string text_;
    size_t pos_ = 0;
    bool open_ = false;
    bool bad_number_ = false;
    std::string why_;
};

// Builds a text file in memory and commits it with write_file_atomic on close (or when
// destroyed while still open). Numbers are written in the shortest form that reads back
// exactly (25, 0.1, -0, 1e+300).
class text_writer {
public:
    text_writer() = default;
    explicit text_writer(std::string_view path) { open(path); }
    ~text_writer();
    text_writer(const text_writer&) = delete;
    text_writer& operator=(const text_writer&) = delete;

    void open(std::string_view path);
    bool is_open() const { return open_; }
    void write_real(double d);
    void write_string(std::string_view s);
    void writeln();
    // Commits the file; false when it could not be written (or nothing was open).
    bool close();
    // Drops what was written without touching the file.
    void discard();

private:
    std::string path_;
    std::string text_;
    bool open_ = false;
};

// The shortest decimal text that reads back as exactly `d` ("nan", "inf", "-inf" too).
std::string real_to_text(double d);
// Parses a whole token as a number; false when any of it isn't one.
bool text_to_real(std::string_view s, double& out);

} // namespace bw
