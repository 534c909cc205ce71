#pragma once
// Replays: one battle run (a practice attack or a whole fight) as the demo module recorded it,
// with what is needed to set the battle up again. Kept as small text files in the work folder's
// "replays/" (the newest 20), each written to a temporary name and renamed.
//
// File: a magic line, then one "key value" line each for version, mode, entry, difficulty,
// language, start_frame, result, frames, hits, kr_lost, one "action" line per action taken in
// the run, checks (the interval and Base64 of the state checksums), demo (Base64 of the demo
// buffer) and last crc: the CRC-32 of every byte before its line, 8 hex digits. Unknown keys
// are refused, so a damaged file never plays.
#include <cstdint>
#include <string>
#include <vector>

// The version of the game written into every replay; a replay of another version is refused.
// "v0.6.0": "v" and the project's version.
std::string Replay_GameVersion();

// Something done in a run that the seven inputs do not carry, at the recorded frame it was
// done in (1 = the first recorded frame).
struct ReplayAction {
    long long frame = 1;
    std::string what;  // "dev" (developer mode key), "faster", "slower", or "console <line>"
    bool operator==(const ReplayAction&) const = default;
};

// Every this many recorded frames a replay holds a checksum of the game's state.
inline constexpr int kReplayCheckEvery = 60;

struct Replay {
    std::string version = Replay_GameVersion();
    std::string mode = "practice";  // "practice" or "fight"
    int entry = 0;                  // practice entry; 0 (the opening) for a fight
    int difficulty = 0;             // 0..2
    std::string language = "chinese";  // the locale folder the run's texts came from
    long long start_frame = 0;      // frame number of the first recorded frame in the run that made it
    std::string result = "broken";  // "survived", "broken", "cleared" or "left"
    long long frames = 0;           // frames the run lasted in the battle room
    long long hits = 0;             // hits taken
    double kr_lost = 0;             // HP taken through the KR meter
    std::vector<ReplayAction> actions;  // in frame order
    int check_every = kReplayCheckEvery;
    std::vector<uint32_t> checks;   // after every check_every recorded frames, in order
    std::vector<uint8_t> demo;      // the demo buffer (seed, inputs, frame records)
};

std::string Replay_Encode(const Replay& r);
// False with a one-line reason (printable, at most kReplayReasonMax characters) for a damaged
// file or one made by another version.
bool Replay_Decode(const std::string& text, Replay& out, std::string& error);
// `why` made one printable line of at most kReplayReasonMax characters.
std::string Replay_Reason(const std::string& why);
// An action as its file line ("action 120 dev"); bytes outside printable ASCII become %XX.
std::string Replay_ActionLine(const ReplayAction& a);
// Reads the file named as given, else found as the game finds files (work folder, then beside
// the game); refuses anything but a regular file of at most kReplayMaxBytes.
bool Replay_Load(const std::string& path, Replay& out, std::string& error);
// Past any fight a player could sit through (a recorded frame takes 8 bytes, 11 in Base64).
inline constexpr uintmax_t kReplayMaxBytes = uintmax_t(64) << 20;
// A recording stops at this many frames (about 18 hours), and its actions at this many bytes,
// so that what the game writes is always a file it reads.
inline constexpr long long kReplayMaxFrames = 4'000'000;
inline constexpr size_t kReplayMaxActionBytes = size_t(4) << 20;
inline constexpr size_t kReplayActionLineMax = 1000;
inline constexpr size_t kReplayReasonMax = 300;
// The logical inputs every replay records, in their order.
const std::vector<int>& Replay_Inputs();

// Saves "replays/<date>_<attack>_<result>.bwreplay" under the work folder (with "_2", "_3" ...
// when another game took the name: a name is never written over); the attack is a short name such
// as "turn3" or "fight". Older replays beyond the newest 20 are removed. The work is done off the
// frame: by a worker on the desktop, a slice a frame in the browser (Replay_Poll).
void Replay_SaveLater(Replay r, const std::string& attack);
// Once a frame: the browser's slice of work, and what became of the saves handed over
// kReplayReportFrames frames ago (a console line; a failure also once in a message box and on
// standard error). A save not done by then is waited for, so that what the game shows, and when,
// never depends on how fast a worker or a disk was.
void Replay_Poll();
inline constexpr int kReplayReportFrames = 30;
// Finishes every save on its way (before the folder is listed, and at exit, where a failure is
// told on standard error only: `in_game` false).
void Replay_FinishSaves(bool in_game = true);
// The browser's slice of a replay's encoding a frame, in bytes.
inline constexpr size_t kReplaySliceBytes = size_t(64) << 10;
// Removes the temporary files of replay saves a killed game left in "replays/" (only names this
// game makes, and none of a game still running). Returns how many went.
int Replay_RemoveStaleTemps();
// The newest kept replay of `attack` ("fight", "turn3" ...); "" when there is none.
std::string Replay_Newest(const std::string& attack);
inline constexpr int kReplaysKept = 20;
inline constexpr const char* kReplayFolder = "replays";

uint32_t Replay_Crc32(const uint8_t* data, size_t n);
// Frames recorded in a decoded replay's demo data.
long long Replay_Frames(const Replay& r);

// ---- what the battle screen needs to know about a practice run or a playback ----

// True while a practice run or a replay is being played: the saved counters are left alone and
// the game-over room is not used.
bool Practice_IsActive();
// Set by the practice module; every start of the game (a restart too) clears it.
void Practice_SetActive(bool on);
// The soul calls this instead of going to the game-over room while practice is active.
void Practice_SoulBroken();
// Set by the practice module: what happens when the soul breaks.
void Practice_SetSoulBrokenHandler(void (*handler)());
