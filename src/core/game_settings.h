#pragma once
// The player's settings: language, volumes, window, controls, bone marks and game speed. They
// live in one small text file in the work folder ("game_settings.txt"), read before the first
// frame and written whole (to a temporary name, then renamed) after every change. A file that
// cannot be read as a whole counts as defaults; it is kept aside as "game_settings.txt.damaged".
#include <array>
#include <string>
#include <vector>

inline constexpr const char* SETTINGS_FILE = "game_settings.txt";
inline constexpr int SETTINGS_INPUTS = 7;  // INPUT_UP .. INPUT_MENU
// Sharp: whole multiples only, letterboxed; Fill: the largest fit, nearest; Smooth: the largest
// fit, filtered.
inline constexpr int SETTINGS_SCALING_SHARP = 0, SETTINGS_SCALING_FILL = 1, SETTINGS_SCALING_SMOOTH = 2;

struct GameSettings {
    std::string language;            // locale folder name; "" = the first one listed
    int music = 100, sound = 100;    // percent, 0..100 in steps of 10
    bool fullscreen = false;
    int scale = 1;                   // window size as a whole multiple of the layout
    int scaling = SETTINGS_SCALING_SHARP;  // how the picture fills the window (SETTINGS_SCALING_*)
    bool border = false;             // the window shows the border picture around the game
    bool bone_marks = false;
    bool calm_effects = false;       // no shake, dims instead of blurs, flashes held under the safe rate
    // The notice about flashing lights: 1 once the player saw it, 0 not yet; -1 when the file
    // does not say (a first start, or a file from before the notice), and then it is not written.
    int flash_notice_seen = -1;
    int speed = 100;                 // percent of 60 frames a second: 100, 80 or 60
    // Per logical input: its keyboard keys, in binding order, and its button on the first pad.
    std::array<std::vector<int>, SETTINGS_INPUTS> keys;
    std::array<int, SETTINGS_INPUTS> pad{};

    GameSettings();  // the defaults
    bool operator==(const GameSettings&) const = default;
};

// The settings in force (defaults until Settings_Load).
GameSettings& Settings();
const GameSettings& Settings_Defaults();

// Reads the file into Settings(). A missing file gives defaults silently; a damaged one gives
// defaults, a notice on standard error and the console, and is renamed aside. Returns false
// only for a damaged file.
bool Settings_Load();
// Writes Settings() to the file; false when it could not be written (the old file stays).
bool Settings_Save();

// Text form, shared by load and save; Parse is all-or-nothing and leaves `out` as defaults
// when it fails, with the reason in `why`.
std::string Settings_Format(const GameSettings& s);
bool Settings_Parse(const std::string& text, GameSettings& out, std::string& why);

// Applying: each writes its part of Settings() into the running game.
void Settings_ApplyAudio();     // music and sound gains of the mixer
// Inputs that differ from the defaults are rebound (every input with `all`).
void Settings_ApplyBindings(bool all = false);
int Settings_LanguageIndex();   // index of the language in the list; 0 when not listed
int Settings_ApplyLanguage();   // reloads strings, sprites and fonts; the index loaded
void Settings_ApplyWindow();    // fullscreen, border and window size requests for the backend
void Settings_ApplyAll();       // everything above but the language

// A volume step of the settings (10 %) is this many dB, so the steps sound even; 100 % is the
// mix as made (gain 1) and 0 % silence.
inline constexpr double kVolumeStepDb = 3.0;
double Settings_VolumeGain(int percent);

// Frames a second the window backend paces the game at: the runtime's speed times the setting.
double Settings_FrameRate();

// Window sizes: the layout (640 x 480, or 960 x 540 with the border) times Settings().scale.
// The largest whole scale whose window fits a display of dw x dh (at least 1).
int Settings_MaxScale(int dw, int dh, bool border);
// The window's scale: the one asked for, but never larger than the display the window is on.
int Settings_WindowScale();
// True when the settings file said nothing of the window's size (a first start): the window
// then opens at the largest whole scale that fits.
bool Settings_ScaleUnset();
// The display size the backend reported (1920 x 1080 when none did, as headless).
void Settings_SetDisplaySize(int w, int h);
void Settings_DisplaySize(int& w, int& h);

// True while the controls page waits for a new key: the controller's hot keys then do nothing,
// so the key reaches the page (and is refused there when reserved).
void Settings_SetCapturing(bool on);
bool Settings_Capturing();

// Keys no input may take: the controller's hot keys (F2, F4, back-quote, Backspace, Escape) and
// the battle's developer key B.
bool Settings_KeyReserved(int key);
// The input other than `input` that already uses the key (or pad button), or -1.
int Settings_KeyOwner(const GameSettings& s, int input, int key);
int Settings_PadOwner(const GameSettings& s, int input, int button);
// Binds `key` (or pad `button`) as the input's only keyboard key (pad button); false, changing
// nothing, when that would leave an input unreachable: the key is reserved or another input
// already answers to it.
bool Settings_BindKey(GameSettings& s, int input, int key);
bool Settings_BindPad(GameSettings& s, int input, int button);

// Display names of key codes and pad buttons, for the controls page.
std::string Settings_KeyName(int key);
std::string Settings_PadName(int button);

// The notice about flashing lights shows on the title at a first start the player drives (a
// window or page run without scripts: the entries say so), or whenever the file holds
// flash_notice_seen = 0; never once it holds 1.
void Settings_SetPlayerDriven(bool on);
bool Settings_ShowFlashNotice();
// The player has seen it: remembered in the file.
void Settings_FlashNoticeSeen();

// The small "speed" mark drawn on the battle screen below 100 %.
void Settings_DrawSpeedMark();
