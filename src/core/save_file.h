#pragma once
// The boss game's small save files (numbers in text, one a line) and what the player is told
// when saves can't be written or are found damaged.
#include <initializer_list>
#include <string>

// One number of a save file and the range it must lie in; whole numbers only.
struct SaveField {
    double* target;
    double lo, hi;
};

// Reads the fields in order. Every field starts at 0 (or its range's nearest end); a missing file
// leaves them so, and so does one that is refused (not a regular file, or too large). A damaged
// file is read as far as it goes: numbers before the first bad token are kept, values out of range
// are clamped, and a copy of the file is kept beside it as "<path>.damaged" before anything can
// rewrite it. False when the file is missing or damaged.
bool Save_ReadValues(const std::string& path, std::initializer_list<SaveField> fields);
// Replaces the file with the numbers, one a line; on failure the player is told (once).
bool Save_WriteValues(const std::string& path, std::initializer_list<double> values);

// Keeps a copy of a damaged save as "<path>.damaged" and tells the player (once).
void Save_ReportDamaged(const std::string& path);
// A save that is not read at all (`why`: a folder, a device, too large): one line on the console,
// the first time for a path on standard error. A regular file is moved aside as "<path>.damaged",
// so that no later save replaces it.
void Save_ReportRefused(const std::string& path, const std::string& why);
// A save that could not be written: one line on the console, the first time for a path on
// standard error, the first time in a run as a caption.
void Save_ReportWriteFailed(const std::string& path);
// Removes the temp files a killed save left behind - of the files the game writes (the settings,
// the counters' saves, the flag files and the copies kept of damaged ones), in the folders it
// writes them in - and nothing else.
void Save_RemoveStaleTemps();
// The string keys of the captions, and forgetting what was already said (tests).
extern const char* const kSaveNoticeWriteFailed;
extern const char* const kSaveNoticeDamaged;
void Save_ResetNotices();
